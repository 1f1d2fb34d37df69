#pragma once
// A text tip: its text in the default language and its translations.
#include <optional>
#include <string>
#include <vector>

#include "content/TextTipsTranslations.h"
#include "platform/json/JsonRecord.h"

struct TextTipsUpdateData {
    std::optional<std::string> text;
    std::vector<TextTipsTranslations> translations;
    bool operator==(const TextTipsUpdateData&) const = default;
};
QB_JSON_RECORD(TextTipsUpdateData, text, translations);
