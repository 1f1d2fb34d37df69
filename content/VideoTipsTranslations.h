#pragma once
// A video tip in one language.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct VideoTipsTranslations {
    std::optional<std::string> language;
    std::optional<std::string> video;  // link
    bool operator==(const VideoTipsTranslations&) const = default;
};
QB_JSON_RECORD(VideoTipsTranslations, language, video);
