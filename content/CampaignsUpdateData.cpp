/*
 * Reading and writing are left to the JSON helpers, while the filter edits the given catalogue in
 * place.
 */
#include "content/CampaignsUpdateData.h"

#include <algorithm>

#include "platform/json/Json.h"

qb::json::Result<CampaignsUpdateData> CampaignsUpdateData::Read(std::string_view text, spdlog::logger* log) {
    return qb::json::readLogged<CampaignsUpdateData>(text, log, "the campaigns catalogue");
}

std::string CampaignsUpdateData::ToJson() const { return qb::json::writeIndented(*this); }

void FilterCampaigns(CampaignsUpdateData& catalogue, std::string_view distributionModel, std::string_view gameName) {
    std::erase_if(catalogue.campaigns, [&](const CampaignData& c) {
        if (!c.distributionModel || *c.distributionModel != distributionModel) return true;
        // An empty list gives true here, so a campaign without compatible games is dropped; a null
        // entry matches no game name.
        return std::none_of(c.compatibleGames.begin(), c.compatibleGames.end(),
                            [&](const std::optional<std::string>& g) { return g && *g == gameName; });
    });
}
