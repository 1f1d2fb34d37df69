#include "app/DemoContent.h"

#include <vector>

#include "app/MainScene.h"
#include "content/CampaignsUpdateData.h"
#include "content/ServerRequests.h"
#include "content/UpdateAPIManager.h"
#include "platform/net/HttpClient.h"
#include "platform/render/PictureCodec.h"
#include "platform/runtime/App.h"

namespace qb {

namespace {

// The request's body once it succeeded, else none and the reason.
std::optional<std::string> fetch(App& app, HttpRequestOptions request, double timeoutSeconds, std::string* error) {
    auto& http = HttpClient::of(app);
    const std::string url = request.url;
    auto reply = http.send(std::move(request));
    if (!http.wait(*reply, timeoutSeconds)) {
        reply->abort();
        *error = url + ": no reply within " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
        return std::nullopt;
    }
    if (!reply->succeeded()) {
        *error = url + ": " + reply->error();
        return std::nullopt;
    }
    return reply->takeBody();
}

std::optional<std::size_t> languagePosition(const CampaignData& c, const std::string& language) {
    for (std::size_t k = 0; k < c.translations.size(); ++k)
        if (c.translations[k].language == language) return k;
    return std::nullopt;
}

std::string characterName(const CharacterUpdateData& ch, const std::string& language) {
    for (const auto& t : ch.translations)
        if (t.language == language && t.name && !t.name->empty()) return *t.name;
    return ch.name.value_or("");
}

}  // namespace

std::optional<CampaignContent> LoadCampaignContent(App& app, const std::string& baseAddress,
                                                   const LobbySceneValues& lobby, const std::string& language,
                                                   double timeoutSeconds, std::string* error) {
    auto& requests = app.ext<ServerRequests>();
    requests.setBaseAddress(baseAddress);
    auto text = fetch(app, requests.campaigns(), timeoutSeconds, error);
    if (!text) return std::nullopt;
    auto catalogue = CampaignsUpdateData::Read(*text, &app.log());
    if (!catalogue.ok()) {
        *error = "the catalogue cannot be read: " + catalogue.error;
        return std::nullopt;
    }
    FilterCampaigns(catalogue.value, lobby.distributionModel, lobby.gameNameForAPIServer);

    for (const auto& campaign : catalogue.value.campaigns) {
        auto k = languagePosition(campaign, language);
        if (!k || campaign.questions.empty()) continue;
        CampaignContent content;
        content.campaignName = campaign.name.value_or("");
        content.title = campaign.translations[*k].name.value_or(content.campaignName);
        content.language = language;
        content.campaignId = campaign.id;
        const std::string store = app.persistentPath();
        for (std::size_t i = 0; i < campaign.questions.size(); ++i)
            if (auto q = UpdateAPIManager::FillQuestion(campaign, *k, i, language, store + "/QuestionImages",
                                                        store + "/QuestionVideos", &app.log()))
                content.quiz.questionList.push_back(std::move(*q));
        if (content.quiz.questionList.empty()) continue;

        for (std::size_t c = 0; c < campaign.characters.size(); ++c) {
            const auto& ch = campaign.characters[c];
            ScanTexture t;
            t.catgrytypeIndex = static_cast<int>(c);
            t.catgryName = characterName(ch, language);
            t.catgryCode = ch.code;
            if (ch.image && !ch.image->empty()) {
                std::string why;
                HttpRequestOptions get;
                get.url = *ch.image;
                if (auto bytes = fetch(app, get, timeoutSeconds, &why)) {
                    std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
                    if (auto texture = PictureCodec::decode(data, &why)) {
                        t.catgryScanTexture.ref = texture;
                        t.catgryIconSprite.ref = PictureCodec::spriteOf(texture);
                    }
                }
                if (!t.catgryIconSprite) app.log().error("category picture {} not loaded: {}", *ch.image, why);
            }
            content.categories.push_back(std::move(t));
        }
        return content;
    }
    *error = "the catalogue holds no campaign of the game \"" + lobby.gameNameForAPIServer + "\" (" +
             lobby.distributionModel + ") with questions in \"" + language + "\"";
    return std::nullopt;
}

}  // namespace qb
