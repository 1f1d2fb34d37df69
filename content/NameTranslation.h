#pragma once
// The name of a question's category in one language.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct NameTranslation {
    std::optional<std::string> language;
    std::optional<std::string> name;
    bool operator==(const NameTranslation&) const = default;
};
QB_JSON_RECORD(NameTranslation, language, name);
