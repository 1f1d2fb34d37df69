/*
 * Reads a question file's text into a Quiz and writes it back as JSON.
 */
#include "content/Quiz.h"

#include "platform/json/Json.h"

qb::json::Result<Quiz> Quiz::Read(std::string_view text, spdlog::logger* log) {
    return qb::json::readLogged<Quiz>(text, log, "the question file");
}

std::string Quiz::ToJson() const { return qb::json::writeIndented(*this); }
