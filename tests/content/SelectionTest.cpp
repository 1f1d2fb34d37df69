// Campaign and language selection, the stored-content reload and the missing-content check.
#include <gtest/gtest.h>

#include "content/ContentLinks.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Dropdown.h"
#include "tests/content/ContentKit.h"

namespace {

using qb::Json;
using qb::test::Client;
using qb::test::Site;
using qb::test::TempDir;

// A client whose store holds the kit's catalogue with Beta in "bg" (so the two campaigns' first
// languages differ), unless told otherwise with Alpha's question 102 lacking "ar".
struct Stored {
    static Json catalogue(bool arComplete) {
        Json j = qb::test::kitCatalogue();
        if (!arComplete) j["campaigns"][0]["questions"][2]["translations"].erase(1);
        auto& beta = j["campaigns"][1];
        beta["translations"][0]["language"] = "bg";
        for (auto& q : beta["questions"]) q["translations"][0]["language"] = "bg";
        return j;
    }
    Site site;
    TempDir data;
    std::unique_ptr<Client> c;
    std::vector<std::string> seen;  // what the hooks and events saw, in order

    explicit Stored(bool arComplete = false) : site(catalogue(arComplete)) {
        { Client first(data.str(), site.url()); EXPECT_TRUE(first.download()); }
        c = std::make_unique<Client>(data.str(), site.url());
        auto& links = c->app().service<ContentLinks>();
        links.readQuestionData = [this] { seen.push_back("reload " + campaign() + "/" + language()); };
        UpdateAPIManager::onCampaignChanged.in(c->app()).add(
            [this](const std::string& n) { seen.push_back("campaign " + n + " " + campaign() + "/" + language()); });
        UpdateAPIManager::onLangChanged.in(c->app()).add(
            [this](const std::string& l) { seen.push_back("language " + l + " " + campaign() + "/" + language()); });
        c->app().step(0.02);
        seen.clear();
    }
    qb::Preferences& prefs() { return c->app().service<qb::Preferences>(); }
    std::string campaign() { return prefs().getText("SelectedCampaignPrefs"); }
    std::string language() { return prefs().getText("SelectedLanguagePrefs"); }
    UpdateAPIManager& m() { return c->manager(); }
};

TEST(Selection, FillingOffersOnlyFullyTranslatedLanguages) {
    Stored s;
    s.m().FillDropDownValues();
    EXPECT_EQ(s.m().campaignOptions, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(s.m().languageOptions, (std::vector<std::string>{"en"}));
    EXPECT_EQ(s.m().campaignID, 6);

    // A preference naming no campaign counts as the first campaign, and is stored so.
    s.prefs().setText("SelectedCampaignPrefs", "Nowhere");
    s.prefs().setText("SelectedLanguagePrefs", "ar");
    s.m().FillDropDownValues();
    EXPECT_EQ(s.campaign(), "Alpha");
    EXPECT_EQ(s.language(), "en");
    EXPECT_EQ(s.m().campaignValue, 0);
}

TEST(Selection, ACampaignPickRaisesItsEventBeforeTheReload) {
    Stored s;
    s.m().FillDropDownValues();
    s.m().campaignValue = 1;
    s.m().CampaignSelectionChange();
    EXPECT_TRUE(s.m().needToShowContentUpdMsg);  // the first pick on the device arms the note
    s.c->app().step(0.02);
    // No language event, although the stored language changed; the reload sees the new pair.
    EXPECT_EQ(s.seen, (std::vector<std::string>{"campaign Beta Beta/bg", "reload Beta/bg"}));
    EXPECT_EQ(s.m().campaignID, 9);

    s.seen.clear();
    s.m().CampaignSelectionChange();  // the same campaign again
    EXPECT_FALSE(s.m().needToShowContentUpdMsg);
    s.c->app().step(0.02);
    EXPECT_EQ(s.seen, (std::vector<std::string>{"campaign Beta Beta/bg", "reload Beta/bg"}));
}

TEST(Selection, ALanguagePickSeesTheOldTextsUntilTheFrameEnds) {
    Stored s(true);  // Alpha in en, whose texts are loaded
    auto* texts = UITextHolder::Instance();
    ASSERT_EQ(texts->GetUITextByIndentifier("downldUITxt"), "Texts");
    std::string heard;
    UpdateAPIManager::onLangChanged.in(s.c->app()).add([&](const std::string&) { heard = texts->GetUITextByIndentifier("downldUITxt"); });
    s.m().FillDropDownValues();
    ASSERT_EQ(s.m().languageOptions, (std::vector<std::string>{"en", "ar"}));
    s.m().languageValue = 1;
    s.m().LanguageSelectionChange();
    EXPECT_EQ(heard, "Texts");
    EXPECT_EQ(s.language(), "ar");
    s.c->app().step(0.02);
    EXPECT_EQ(texts->GetUITextByIndentifier("downldUITxt"), "نصوص");
    EXPECT_EQ(s.seen, (std::vector<std::string>{"language ar Alpha/ar", "reload Alpha/ar"}));
}

TEST(Selection, DropdownsReportOnlyTheUsersPicks) {
    Stored s;
    auto& o = s.c->app().createObject("Dropdowns");
    auto& campaign = s.c->app().createObject("Campaign", &o).add<qb::Dropdown>();
    auto& language = s.c->app().createObject("Language", &o).add<qb::Dropdown>();
    s.m().BindDropdowns(&campaign, &language);
    s.m().FillDropDownValues();
    ASSERT_EQ(campaign.options().size(), 2u);
    campaign.setValue(1);  // the user picks Beta
    s.c->app().step(0.02);
    EXPECT_EQ(s.seen, (std::vector<std::string>{"campaign Beta Beta/bg", "reload Beta/bg"}));
    EXPECT_EQ(campaign.value(), 1);
    EXPECT_EQ(language.options().size(), 1u);

    // A filling that moves the position (as a new download's does) is no pick.
    s.seen.clear();
    s.prefs().setText("SelectedCampaignPrefs", "Alpha");
    s.m().FillDropDownValues();
    s.c->app().step(0.02);
    EXPECT_EQ(campaign.value(), 0);
    EXPECT_TRUE(s.seen.empty());
}

TEST(Selection, TheReloadRepairsTheSelection) {
    struct Case {
        std::string campaign, language, wantCampaign, wantLanguage;
    };
    const std::vector<Case> cases = {
        {"", "", "Alpha", "en"},
        {"Nowhere", "en", "Alpha", "en"},
        {"Beta", "", "Beta", "bg"},       // the selected campaign's language, not the first campaign's
        {"Beta", "ar", "Beta", "bg"},     // Beta does not offer ar
        {"Beta", "en", "Beta", "bg"},
        {"Alpha", "ar", "Alpha", "en"},   // Alpha's ar lacks a question
        {"Alpha", "en", "Alpha", "en"},
    };
    Stored s;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.campaign + "/" + tc.language);
        s.prefs().setText("SelectedCampaignPrefs", tc.campaign);
        s.prefs().setText("SelectedLanguagePrefs", tc.language);
        s.c->parser().CheckCampaignPrefs();
        EXPECT_EQ(s.campaign(), tc.wantCampaign);
        EXPECT_EQ(s.language(), tc.wantLanguage);
    }
}

TEST(MissingContent, EachConditionHasItsMessage) {
    Site site;
    TempDir data;
    {
        Client fresh(data.str(), site.url());  // first start: nothing stored
        EXPECT_TRUE(fresh.parser().needToCheckAPIData);
        EXPECT_TRUE(fresh.manager().apiAlertSignShown);
        EXPECT_EQ(fresh.manager().campaignErrorMsgTxt, UpdateDataParser::kNoCampaignMessage);
        ASSERT_TRUE(fresh.download());
        EXPECT_TRUE(fresh.parser().needToCheckAPIData);  // kept until the next reload
    }
    {
        Client c(data.str(), site.url());
        EXPECT_FALSE(c.parser().needToCheckAPIData);
        EXPECT_FALSE(c.manager().apiAlertSignShown);
        EXPECT_EQ(c.manager().campaignErrorMsgTxt, "");
        c.app().service<qb::Preferences>().setText("DownloadStatus", "Downloading");
        c.parser().ScheduleReload();
        c.app().step(0.02);
        EXPECT_TRUE(c.parser().needToCheckAPIData);
        EXPECT_EQ(c.manager().campaignErrorMsgTxt, UpdateDataParser::kDownloadingMessage);
        c.app().service<qb::Preferences>().setText("DownloadStatus", "Successful");
        c.parser().campaignsUpdateData.campaigns[0].questions.clear();
        c.parser().CheckCampaignMissingData_And_ShowAlert();
        EXPECT_EQ(c.manager().campaignErrorMsgTxt, UpdateDataParser::kNoQuestionsMessage);
    }
    // A stored catalogue that cannot be read: an empty catalogue, logged, content missing.
    qb::test::writeFile(data.path() / "UpdateData" / "api_json", "{\"campaigns\": [");
    Client broken(data.str(), site.url());
    EXPECT_TRUE(broken.parser().campaignsUpdateData.campaigns.empty());
    EXPECT_TRUE(broken.parser().needToCheckAPIData);
    EXPECT_TRUE(broken.app().captureLog().contains("cannot be read"));
}

TEST(MissingContent, AReloadedSceneReloadsOnTheSurvivor) {
    Site site;
    TempDir data;
    Client c(data.str(), site.url());
    ASSERT_TRUE(c.download());
    int reloads = 0;
    c.app().service<ContentLinks>().readQuestionData = [&] { ++reloads; };
    auto* parser = UpdateDataParser::Instance();
    c.app().reloadScene();
    c.app().step(0.02);  // the scene loads at this frame's end
    c.app().step(0.02);  // the new copy's wake schedules the reload for this frame's end
    EXPECT_EQ(UpdateDataParser::Instance(), parser);
    EXPECT_EQ(c.app().findComponents<UpdateDataParser>(true).size(), 1u);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(parser->needToCheckAPIData);
    EXPECT_EQ(UITextHolder::Instance()->GetUITextByIndentifier("downldUITxt"), "Texts");
}

}  // namespace
