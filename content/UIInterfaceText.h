#pragma once
// The screen texts of one campaign and language ("UIText.json"): entry j belongs to entry j of
// the scene's screen-text list. Entries may be null.
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

struct UIInterfaceText {
    std::vector<std::optional<std::string>> textContent;
    bool operator==(const UIInterfaceText&) const = default;
};
QB_JSON_RECORD(UIInterfaceText, textContent);

// The text tips of one campaign and language ("TextTips.json"): entry j is the campaign's tip j.
struct TextTipsHolder {
    std::vector<std::optional<std::string>> textTipData;
    bool operator==(const TextTipsHolder&) const = default;
};
QB_JSON_RECORD(TextTipsHolder, textTipData);
