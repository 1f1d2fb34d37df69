#pragma once
// One content campaign of the catalogue.
#include <optional>
#include <string>
#include <vector>

#include "content/CampaignTranslations.h"
#include "content/CharacterUpdateData.h"
#include "content/ImageTipsUpdateData.h"
#include "content/QuestionsUpdateData.h"
#include "content/TextTipsUpdateData.h"
#include "content/UIUpdateData.h"
#include "content/VideoTipsUpdateData.h"
#include "platform/json/JsonRecord.h"

struct CampaignData {
    int id = 0;
    std::optional<std::string> name;  // unique in the catalogue; the campaign's folder name in the store
    bool adsActive = false;
    std::optional<std::string> voicesBundleLink;  // empty: no spoken-comment bundle
    bool isVoiceChatAvailable = false;
    std::optional<std::string> distributionModel;  // "B2B" or "B2C"
    std::vector<std::optional<std::string>> compatibleGames;
    std::vector<CampaignTranslations> translations;  // position = the campaign's language index
    std::vector<CharacterUpdateData> characters;
    std::vector<TextTipsUpdateData> textTips;
    std::vector<VideoTipsUpdateData> videoTips;
    std::vector<ImageTipsUpdateData> imageTips;
    std::vector<UIUpdateData> userInterfaceTexts;
    std::vector<QuestionsUpdateData> questions;
    bool operator==(const CampaignData&) const = default;
};
QB_JSON_RECORD(CampaignData, id, name, adsActive, voicesBundleLink, isVoiceChatAvailable, distributionModel,
               compatibleGames, translations, characters, textTips, videoTips, imageTips, userInterfaceTexts,
               questions);
