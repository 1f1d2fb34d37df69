#pragma once
// The stored sign-up form (preference "SavedRegFillData"): the last values typed into the lobby's
// form. The lobby never fills `userAge`, so it is stored as null.
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonRecord.h"

namespace spdlog {
class logger;
}

struct UserRegistrationData {
    std::optional<std::string> userName;
    std::optional<std::string> userEmail;
    std::optional<std::string> userAge;
    std::optional<std::string> userDivision;
    bool operator==(const UserRegistrationData&) const = default;

    // The stored form: compact (no whitespace), keys in declaration order, absent texts as null.
    std::string ToJson() const;
    // A stored text that cannot be read gives an empty form and the reason (logged when a log is
    // given).
    static qb::json::Result<UserRegistrationData> Read(std::string_view text, spdlog::logger* log = nullptr);
};
QB_JSON_RECORD(UserRegistrationData, userName, userEmail, userAge, userDivision);
