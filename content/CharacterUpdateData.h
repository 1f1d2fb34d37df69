#pragma once
// One question category of a campaign ("character"), with its picture.
#include <optional>
#include <string>
#include <vector>

#include "content/CharacterTranslations.h"
#include "platform/json/JsonRecord.h"

struct CharacterUpdateData {
    std::optional<std::string> name;  // matched with the name of a question's category
    std::optional<std::string> code;  // a decimal integer as text: the category code
    std::optional<std::string> image;  // link of the category picture
    std::vector<CharacterTranslations> translations;
    bool operator==(const CharacterUpdateData&) const = default;
};
QB_JSON_RECORD(CharacterUpdateData, name, code, image, translations);
