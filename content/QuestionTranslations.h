#pragma once
// A catalogue question in one language, with its media links (empty: none).
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct QuestionTranslations {
    std::optional<std::string> language;
    std::optional<std::string> text;
    std::optional<std::string> image;  // link
    std::optional<std::string> video;  // link
    bool operator==(const QuestionTranslations&) const = default;
};
QB_JSON_RECORD(QuestionTranslations, language, text, image, video);
