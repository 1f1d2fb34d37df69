#pragma once
// One answer of a catalogue question.
#include <optional>
#include <string>
#include <vector>

#include "content/AnswerTranslations.h"
#include "platform/json/JsonRecord.h"

struct AnswerUpdateData {
    std::optional<std::string> answer;  // in the campaign's default language
    bool isCorrect = false;
    std::vector<AnswerTranslations> translations;
    bool operator==(const AnswerUpdateData&) const = default;
};
QB_JSON_RECORD(AnswerUpdateData, answer, isCorrect, translations);
