#pragma once
// One answer of a question in a question file.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct Answer {
    std::optional<std::string> answer;
    bool isCorrect = false;  // the quiz stage judges answers by this flag
    bool operator==(const Answer&) const = default;
};
QB_JSON_RECORD(Answer, answer, isCorrect);
