#pragma once
// The category of a catalogue question: the server's id and the name matched with the characters.
#include <optional>
#include <string>
#include <vector>

#include "content/NameTranslation.h"
#include "platform/json/JsonRecord.h"

struct CategoryAPI {
    int id = 0;
    std::optional<std::string> name;
    std::vector<NameTranslation> translations;
    bool operator==(const CategoryAPI&) const = default;
};
QB_JSON_RECORD(CategoryAPI, id, name, translations);
