#pragma once
// The content catalogue: every campaign, in the server's order.
#include <string>
#include <string_view>
#include <vector>

#include "content/CampaignData.h"
#include "platform/json/JsonRecord.h"

namespace spdlog {
class logger;
}

struct CampaignsUpdateData {
    std::vector<CampaignData> campaigns;
    bool operator==(const CampaignsUpdateData&) const = default;

    // Reads a catalogue text. A text that is not a JSON object, a `campaigns` that is not an
    // array (null reads as none) or a value of the wrong type anywhere is a failure: the result
    // then holds an empty catalogue and the reason, which is also logged at error level when a
    // log is given. Unknown keys are ignored; `{}` is a catalogue without campaigns.
    static qb::json::Result<CampaignsUpdateData> Read(std::string_view text, spdlog::logger* log = nullptr);

    // The stored form: indented, every field in declaration order, absent texts as null.
    std::string ToJson() const;
};
QB_JSON_RECORD(CampaignsUpdateData, campaigns);

// Keeps the campaigns made for this game and distribution model, in their order: a campaign is
// dropped when its `distributionModel` differs from `distributionModel` ("B2B" or "B2C") or when
// none of its `compatibleGames` equals `gameName`. Texts are compared exactly.
void FilterCampaigns(CampaignsUpdateData& catalogue, std::string_view distributionModel, std::string_view gameName);
