#pragma once
// A video tip: its label and one video link per language.
#include <optional>
#include <string>
#include <vector>

#include "content/VideoTipsTranslations.h"
#include "platform/json/JsonRecord.h"

struct VideoTipsUpdateData {
    std::optional<std::string> name;
    std::vector<VideoTipsTranslations> translations;
    bool operator==(const VideoTipsUpdateData&) const = default;
};
QB_JSON_RECORD(VideoTipsUpdateData, name, translations);
