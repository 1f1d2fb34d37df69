#pragma once
// A question category (character) in one language.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct CharacterTranslations {
    std::optional<std::string> language;
    std::optional<std::string> name;  // the category's name in that language
    std::optional<std::string> description;
    bool operator==(const CharacterTranslations&) const = default;
};
QB_JSON_RECORD(CharacterTranslations, language, name, description);
