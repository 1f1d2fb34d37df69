#pragma once
// A picture tip: its label and one picture link per language.
#include <optional>
#include <string>
#include <vector>

#include "content/ImageTipsTranslations.h"
#include "platform/json/JsonRecord.h"

struct ImageTipsUpdateData {
    std::optional<std::string> name;
    std::vector<ImageTipsTranslations> translations;
    bool operator==(const ImageTipsUpdateData&) const = default;
};
QB_JSON_RECORD(ImageTipsUpdateData, name, translations);
