/*
 * Pairs a language with its wording, either of which may be absent, as one JSON record.
 */
#pragma once
// A text tip in one language.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct TextTipsTranslations {
    std::optional<std::string> language;
    std::optional<std::string> text;
    bool operator==(const TextTipsTranslations&) const = default;
};
QB_JSON_RECORD(TextTipsTranslations, language, text);
