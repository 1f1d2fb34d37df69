#include "content/UITextHolder.h"

#include <spdlog/spdlog.h>

#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/json/Json.h"
#include "platform/runtime/App.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "platform/ui/TextGraphic.h"

UITextHolder* UITextHolder::Instance() { return qb::instanceOf<UITextHolder>(); }

const std::vector<std::string>& UITextHolder::DefaultIdentifiers() {
    static const std::vector<std::string> ids = {
        "readPrivacyTxt",         "downloadingUpdatesText",   "downldUITxt",          "downldCharacterTxt",
        "downldTipsTxt",          "downldQuestionsTxt",       "downldUIImagesTxt",    "downldFinishedTxt",
        "downloadCompletePopupTxt", "setDefaultDataPopupTxt", "updateFailedTxt",      "downloadAgainTxt",
        "campaignLoadedTxt",      "waitingForServerResponse",
    };
    return ids;
}

void UITextHolder::onWake() {
    if (!qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent)) return;
    if (allText.empty())
        for (const auto& id : DefaultIdentifiers()) allText.push_back({id, {}});
}

std::vector<std::string> UITextHolder::Identifiers() const {
    std::vector<std::string> out;
    out.reserve(allText.size());
    for (const auto& t : allText) out.push_back(t.uiTextIdentifiers);
    return out;
}

std::string UITextHolder::GetUITextByIndentifier(std::string_view _uiTextIdentifier) const {
    for (std::size_t i = 0; i < allText.size(); ++i) {
        if (allText[i].uiTextIdentifiers != _uiTextIdentifier) continue;
        if (i >= uIInterfaceText.textContent.size()) return {};
        return uIInterfaceText.textContent[i].value_or("");
    }
    return {};
}

void UITextHolder::LoadUITextFromJson() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        uIInterfaceText = {};
        auto* store = UpdateAPIManager::Instance();
        auto& f = app().service<qb::Files>();
        auto& p = app().service<qb::Preferences>();
        std::optional<std::string> text;
        if (store) {
            if (store->allApiFilePath.empty()) store->SetAllFilesPath();
            if (attempt == 0 && f.fileExists(store->allApiFilePath) && !f.folderExists(store->uiTextJsonFilePath)) {
                app().log().error("UIText Directory Not Found ---- Now Downloading from apijson.json File");
                if (auto* parser = UpdateDataParser::Instance()) store->SaveUITextToJsonFile(&parser->campaignsUpdateData);
                continue;
            }
            const std::string campaign = p.getText(UpdateDataParser::kSelectedCampaign);
            const std::string language = p.getText(UpdateDataParser::kSelectedLanguage);
            if (qb::isSafePathSegment(campaign) && qb::isSafePathSegment(language)) {
                const std::string path = store->uiTextJsonFilePath + "/" + campaign + "/" + language + "/" +
                                         store->uiInteraceTextFileName;
                if (f.fileExists(path)) text = f.readText(path);
            }
        }
        if (!text) text = app().service<qb::Resources>().loadText(jsonFilePathInResources);
        if (!text || text->empty()) return;
        auto read = qb::json::readLogged<UIInterfaceText>(*text, &app().log(), "the screen texts");
        if (!read.ok()) return;
        uIInterfaceText = std::move(read.value);
        UpdateTextComponents();
        return;
    }
}

void UITextHolder::UpdateTextComponents() {
    for (std::size_t i = 0; i < allText.size() && i < uIInterfaceText.textContent.size(); ++i)
        for (auto* label : allText[i].textComponent)
            if (label) label->setText(uIInterfaceText.textContent[i].value_or(""));
}
