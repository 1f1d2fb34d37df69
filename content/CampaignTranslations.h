#pragma once
// A campaign in one language: its name, description and media links (empty or null: missing).
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct CampaignTranslations {
    std::optional<std::string> language;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> logo;
    std::optional<std::string> backgroundImage;
    std::optional<std::string> splashScreenImage;
    std::optional<std::string> tutorBonusGameImage;
    std::optional<std::string> backgroundVideo;
    std::optional<std::string> serverTutorialVideo;  // carried, never downloaded
    std::optional<std::string> clientTutorialVideo;
    bool operator==(const CampaignTranslations&) const = default;
};
QB_JSON_RECORD(CampaignTranslations, language, name, description, logo, backgroundImage, splashScreenImage, tutorBonusGameImage,
               backgroundVideo, serverTutorialVideo, clientTutorialVideo);
