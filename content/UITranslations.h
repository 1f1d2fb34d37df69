#pragma once
// A screen text in one language.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct UITranslations {
    std::optional<std::string> language;
    std::optional<std::string> text;
    bool operator==(const UITranslations&) const = default;
};
QB_JSON_RECORD(UITranslations, language, text);
