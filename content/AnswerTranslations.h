/*
 * Pairs an optional language with an optional text for JSON; an absent text and an empty one
 * compare unequal.
 */
#pragma once
// An answer in one language.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct AnswerTranslations {
    std::optional<std::string> language;
    std::optional<std::string> answer;
    bool operator==(const AnswerTranslations&) const = default;
};
QB_JSON_RECORD(AnswerTranslations, language, answer);
