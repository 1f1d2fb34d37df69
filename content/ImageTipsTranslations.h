#pragma once
// A picture tip in one language.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct ImageTipsTranslations {
    std::optional<std::string> language;
    std::optional<std::string> image;  // link
    bool operator==(const ImageTipsTranslations&) const = default;
};
QB_JSON_RECORD(ImageTipsTranslations, language, image);
