#pragma once
// The demo's content step, standing in for the catalogue download, the media downloads and the
// question loader until they are built: one client fetches the catalogue from the content
// server, keeps the campaigns of this game, takes the first one in a language, turns its
// questions into question-file records and its characters into the category pictures (fetched
// from the server too), ready for the match (SetMatchContent).
#include <optional>
#include <string>
#include <vector>

#include "content/Quiz.h"
#include "content/QuizLoader.h"

namespace qb {

class App;
struct LobbySceneValues;

struct CampaignContent {
    std::string campaignName;  // the catalogue's name (the store's folder name)
    std::string title;         // the campaign's name in the language
    std::string language;
    int campaignId = 0;
    Quiz quiz;
    std::vector<ScanTexture> categories;  // in the catalogue's character order
};

// Blocks on the App's HTTP client (each request bounded by `timeoutSeconds` of real time).
// None, with the reason in `error`, when the catalogue cannot be fetched or read, or holds no
// campaign of this game in that language with questions; a category picture that cannot be
// fetched only leaves its picture empty (logged).
std::optional<CampaignContent> LoadCampaignContent(App& app, const std::string& baseAddress,
                                                   const LobbySceneValues& lobby, const std::string& language,
                                                   double timeoutSeconds, std::string* error);

}  // namespace qb
