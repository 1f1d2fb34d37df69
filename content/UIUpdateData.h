#pragma once
// One screen text of a campaign, by the identifier of the scene's screen-text list.
#include <optional>
#include <string>
#include <vector>

#include "content/UITranslations.h"
#include "platform/json/JsonRecord.h"

struct UIUpdateData {
    std::optional<std::string> identifier;
    std::vector<UITranslations> translations;
    bool operator==(const UIUpdateData&) const = default;
};
QB_JSON_RECORD(UIUpdateData, identifier, translations);
