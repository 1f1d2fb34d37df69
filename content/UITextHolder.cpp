/*
 * Matches screen texts to labels by position: entry i of allText holds the labels that show entry
 * i of the loaded textContent. Loading reads the stored file of the selected campaign and
 * language, fills its gaps from the built-in resource and writes the result into the labels. A
 * language change only rewrites the labels from the texts in memory; another language's file is
 * read by LoadUITextFromJson. The order of allText must therefore agree with the order the files
 * were written in. A second component mirrors a plain label into a rich one.
 */
#include "content/UITextHolder.h"

#include <spdlog/spdlog.h>

#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/json/Json.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TextGraphic.h"

UITextHolder* UITextHolder::Instance() { return qb::instanceOf<UITextHolder>(); }

const std::vector<std::string>& UITextHolder::DefaultIdentifiers() {
    // The position is the key into the text files: "readPrivacyTxt" is entry 0 and "adTitleTxt"
    // entry 20. Inserting or reordering shifts the texts of files already stored.
    static const std::vector<std::string> ids = {
        "readPrivacyTxt",         "downloadingUpdatesText",   "downldUITxt",          "downldCharacterTxt",
        "downldTipsTxt",          "downldQuestionsTxt",       "downldUIImagesTxt",    "downldFinishedTxt",
        "downloadCompletePopupTxt", "setDefaultDataPopupTxt", "updateFailedTxt",      "downloadAgainTxt",
        "campaignLoadedTxt",      "waitingForServerResponse", "splashTitleTxt",       "termsOfUseBtnTxt",
        "privacyPolicyBtnTxt",    "selectYourContentTxt",     "updateContentBtnTxt",  "restartBtnTxt",
        "adTitleTxt",
    };
    return ids;
}

void UITextHolder::onWake() {
    if (!qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent)) return;
    if (allText.empty())
        for (const auto& id : DefaultIdentifiers()) allText.push_back({id, {}});
}

void UITextHolder::onStart() {
    UpdateAPIManager::onLangChanged.in(app()).addForLife(
        *this, [this](const std::string& language) { UpdateTextComponents(language); });
}

std::vector<std::string> UITextHolder::Identifiers() const {
    std::vector<std::string> out;
    out.reserve(allText.size());
    for (const auto& t : allText) out.push_back(t.uiTextIdentifiers);
    return out;
}

void UITextHolder::AddLabel(std::string_view identifier, qb::TextGraphic& label) {
    for (auto& t : allText)
        if (t.uiTextIdentifiers == identifier) {
            // The label keeps its present text until the next UpdateTextComponents.
            t.textComponent.emplace_back(label);
            return;
        }
}

std::string UITextHolder::GetUITextByIndentifier(std::string_view _uiTextIdentifier) const {
    for (std::size_t i = 0; i < allText.size(); ++i) {
        if (allText[i].uiTextIdentifiers != _uiTextIdentifier) continue;
        // A list shorter than the identifiers is normal: with 3 texts loaded, the identifier at
        // position 5 answers an empty text.
        if (i >= uIInterfaceText.textContent.size()) return {};
        return uIInterfaceText.textContent[i].value_or("");
    }
    return {};
}

void UITextHolder::LoadUITextFromJson() {
    // A second pass happens only after the first tried to write the missing folder from the
    // catalogue in memory; the attempt check keeps this from looping when the folder still isn't
    // there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Emptied first, so that each early return below leaves no texts of an earlier selection
        // for lookups to find.
        uIInterfaceText = {};
        auto* store = UpdateAPIManager::Instance();
        auto& f = app().service<qb::Files>();
        auto& p = app().service<qb::Preferences>();
        std::optional<std::string> text;
        std::string stored;  // the stored file read, for the log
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
                if (f.fileExists(path)) {
                    text = f.readText(path);
                    stored = path;
                }
            }
        }
        std::optional<UIInterfaceText> loaded;
        if (text && !text->empty()) {
            auto read = qb::json::readLogged<UIInterfaceText>(*text, &app().log(), "the screen texts");
            if (read.ok()) loaded = std::move(read.value);
            else app().log().error("The screen texts {} cannot be read; the built-in texts are used", stored);
        }
        // An empty stored file differs from a missing one: the built-in texts are not consulted
        // and the labels are not rewritten.
        if (text && text->empty() && !stored.empty()) return;  // a stored file that is empty: no texts
        // The built-in texts: the whole set without a readable stored file, and the texts the
        // stored file lacks (a campaign without a text for this language keeps the built-in one
        // rather than an empty label).
        std::optional<UIInterfaceText> builtIn;
        if (auto t = app().service<qb::Resources>().loadText(jsonFilePathInResources); t && !t->empty()) {
            auto read = qb::json::readLogged<UIInterfaceText>(*t, &app().log(), "the built-in screen texts");
            if (read.ok()) builtIn = std::move(read.value);
            else app().log().error("The built-in screen texts {} cannot be read; no screen texts are loaded",
                                   jsonFilePathInResources);
        }
        if (!loaded) loaded = std::move(builtIn);
        else if (builtIn) {
            auto& mine = loaded->textContent;
            const auto& base = builtIn->textContent;
            // Only ever grows: 18 stored texts against 21 built-in ones become 21, the last 3
            // filled below, while a longer stored list keeps its extra entries.
            if (mine.size() < base.size()) mine.resize(base.size());
            // Only a null entry gives way. A stored empty string counts as a text and stays.
            for (std::size_t i = 0; i < base.size(); ++i)
                if (!mine[i]) mine[i] = base[i];
        }
        if (!loaded) return;
        // The texts must be in place before the note starts below, because the note looks up its
        // own wording here.
        uIInterfaceText = std::move(*loaded);
        UpdateTextComponents();
        if (store && store->needToShowContentUpdMsg) {
            // Once per new selection: the flag is spent by the note it starts.
            store->needToShowContentUpdMsg = false;
            store->startRoutine(store->ShowHideCampaignContentLoadedMessage(p.getText(UpdateDataParser::kSelectedCampaign)));
        }
        return;
    }
}

void UITextHolder::UpdateTextComponents(const std::string&) { UpdateTextComponents(); }

void UITextHolder::UpdateTextComponents() {
    const auto& texts = uIInterfaceText.textContent;
    // Stops at the shorter list, so labels beyond the loaded texts keep what they show; a null
    // entry within it empties its labels.
    for (std::size_t i = 0; i < allText.size() && i < texts.size(); ++i) {
        if (allText[i].uiTextIdentifiers == "readPrivacyTxt")
            if (auto* rich = privacyRichText.get()) rich->setText(texts[i].value_or(""));
        for (const auto& ref : allText[i].textComponent)
            if (auto* label = ref.get()) label->setText(texts[i].value_or(""));
    }
}

// ---- UITextToRichText ----------------------------------------------------------------------

void UITextToRichText::onStart() {
    auto* parent = object().parent();
    if (!source && parent) source = parent->get<qb::Label>();
    if (!curText) curText = object().get<qb::RichLabel>();
    auto* plain = source.get();
    auto* rich = curText.get();
    // Without both labels watching_ stays false, and onFrame does nothing from then on.
    if (!plain || !rich) return;
    rich->setText(plain->text());
    watching_ = true;
    // Disables the label, not its object: this object may be that object's child and has to go on
    // running. onFrame still reads the label's text.
    plain->setEnabled(false);
}

void UITextToRichText::onFrame() {
    if (!watching_) return;
    auto* plain = source.get();
    auto* rich = curText.get();
    if (plain && rich && rich->text() != plain->text()) rich->setText(plain->text());
}
