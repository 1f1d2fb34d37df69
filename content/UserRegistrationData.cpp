/*
 * Writes the sign-up form as compact JSON and reads it back, naming the form in the logged error.
 */
#include "content/UserRegistrationData.h"

#include "platform/json/Json.h"

std::string UserRegistrationData::ToJson() const { return qb::json::writeCompact(*this); }

qb::json::Result<UserRegistrationData> UserRegistrationData::Read(std::string_view text, spdlog::logger* log) {
    return qb::json::readLogged<UserRegistrationData>(text, log, "the stored sign-up form");
}
