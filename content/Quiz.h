#pragma once
// The root of a question file, and the questions loaded for the match.
#include <string>
#include <string_view>
#include <vector>

#include "content/Question.h"
#include "platform/json/JsonRecord.h"

namespace spdlog {
class logger;
}

struct Quiz {
    std::vector<Question> questionList;
    bool operator==(const Quiz&) const = default;

    // Reads a question file. Not a JSON object, or a value of the wrong type, is a failure: an
    // empty quiz and the reason (logged at error level when a log is given). Missing keys keep
    // their defaults; unknown keys are ignored.
    static qb::json::Result<Quiz> Read(std::string_view text, spdlog::logger* log = nullptr);

    // The file form: indented, every field present, references as null.
    std::string ToJson() const;
};
QB_JSON_RECORD(Quiz, questionList);
