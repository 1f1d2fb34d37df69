// The content's screens: screen texts per campaign and language, the hidden update menu on the
// UI model, the campaign pictures, and the terms and privacy texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/APIMenuBtnHandler.h"
#include "content/ContentLinks.h"
#include "content/GDRPScreenCtrl.h"
#include "content/QuizLoader.h"
#include "platform/render/PictureCodec.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"
#include "tests/content/ContentKit.h"

namespace {

using qb::test::Client;
using qb::test::Site;
using qb::test::TempDir;

// A client with the kit's catalogue stored and read back, Alpha in English selected.
struct Stored {
    // Members are destroyed in reverse order: the client goes first, while its data folder and its
    // server still exist.
    Site site;
    TempDir data;
    std::unique_ptr<Client> c;
    Stored() {
        { Client first(data.str(), site.url()); EXPECT_TRUE(first.download()); }
        // The first client is gone by now, so the second one can know the catalogue only from what
        // was stored in the shared data folder.
        c = std::make_unique<Client>(data.str(), site.url());
        c->app().step(0.02);
    }
    qb::App& app() { return c->app(); }
    qb::Preferences& prefs() { return app().service<qb::Preferences>(); }
    UpdateAPIManager& m() { return c->manager(); }
    UITextHolder& texts() { return *UITextHolder::Instance(); }
    // Registers a new label under the identifier. The preset "scene text" differs from both
    // catalogue and built-in texts, so a test can tell a label that was never written. The label
    // changes only at the next load of the texts.
    qb::Label& label(const std::string& id) {
        auto& l = app().createObject("Label " + id).add<qb::Label>();
        l.setText("scene text");
        texts().AddLabel(id, l);
        return l;
    }
    // Looks up the expected text without the holder's own reader: the position of the identifier
    // in the default list is the index into textContent, so the third identifier gives
    // textContent[2]. The identifier must be in that list, since the position is used unchecked.
    std::string builtIn(const std::string& id) {
        auto ids = UITextHolder::DefaultIdentifiers();
        auto at = std::find(ids.begin(), ids.end(), id) - ids.begin();
        auto text = qb::test::readFile(qb::test::sourceDir() / "resources/Quiz/UIText.json");
        auto j = qb::Json::parse(text);
        return j["textContent"][static_cast<std::size_t>(at)].get<std::string>();
    }
};

TEST(ScreenTexts, LabelsFollowTheCampaignAndLanguageAndKeepBuiltInTextsForMissingOnes) {
    Stored s;
    auto& ui = s.label("downldUITxt");
    auto& finished = s.label("downldFinishedTxt");
    auto& privacy = s.label("readPrivacyTxt");
    // Labels are registered before this call, which is what writes the texts into them.
    s.texts().LoadUITextFromJson();
    EXPECT_EQ(ui.text(), "Texts");
    EXPECT_EQ(finished.text(), "Done");
    // The catalogue gives no privacy line: the built-in one stays.
    EXPECT_EQ(privacy.text(), s.builtIn("readPrivacyTxt"));
    // The getter must give the same fall-back as the label, for code that asks for a text without
    // having a label.
    EXPECT_EQ(s.texts().GetUITextByIndentifier("readPrivacyTxt"), s.builtIn("readPrivacyTxt"));

    // A language switch from the menu: at the end of that frame the Arabic texts show, and the
    // text Arabic lacks is the built-in one, not another language's.
    s.m().FillDropDownValues();
    s.m().languageValue = 1;
    s.m().LanguageSelectionChange();
    s.app().step(0.02);
    EXPECT_EQ(ui.text(), "نصوص");
    EXPECT_EQ(finished.text(), s.builtIn("downldFinishedTxt"));

    // A campaign switch to Beta, which has no screen texts of its own.
    s.m().campaignValue = 1;
    s.m().CampaignSelectionChange();
    s.app().step(0.02);
    EXPECT_EQ(ui.text(), s.builtIn("downldUITxt"));
    // An identifier that no source knows gives an empty string, not an error.
    EXPECT_EQ(s.texts().GetUITextByIndentifier("noSuchIdentifier"), "");
}

TEST(ScreenTexts, ACorruptFileFallsBackToTheBuiltInTextsThenToNone) {
    Stored s;
    auto& ui = s.label("downldUITxt");
    // Stored screen texts lie under the campaign's name and then the language, so this is the file
    // in use for the current selection.
    const std::string file = s.c->store() + "/UIText/Alpha/en/UIText.json";
    // Cut off in the middle of the array, so parsing fails as a whole.
    qb::test::writeFile(file, "{\"textContent\": [1, 2");
    s.texts().LoadUITextFromJson();
    EXPECT_EQ(ui.text(), s.builtIn("downldUITxt"));
    EXPECT_TRUE(s.app().captureLog().contains("cannot be read; the built-in texts are used"));

    // The built-in resource broken too: no texts at all, the label keeps what it shows.
    s.texts().jsonFilePathInResources = "Quiz/Categories/1";
    // The label shows the built-in text by now; setting it back makes visible that the failed load
    // does not write to it.
    ui.setText("scene text");
    s.texts().LoadUITextFromJson();
    EXPECT_EQ(ui.text(), "scene text");
    // The texts loaded before are dropped as well, so the getter does not go on serving the old
    // ones.
    EXPECT_EQ(s.texts().GetUITextByIndentifier("downldUITxt"), "");
    EXPECT_TRUE(s.app().captureLog().contains("no screen texts are loaded"));
}

TEST(ScreenTexts, TheContentLoadedNoteShowsOnceAndGoesAfterSixSeconds) {
    Stored s;
    // Raises the request by hand; the next load of the texts turns it into the note and clears it.
    s.m().needToShowContentUpdMsg = true;
    s.texts().LoadUITextFromJson();
    s.app().step(0.02);
    EXPECT_TRUE(s.m().campaignSelectionMsgShown);
    // The note is the campaign and language in quotes, followed by a built-in text, since the
    // kit's catalogue has none for this identifier.
    EXPECT_EQ(s.m().campaignSelectionMsgTxt, "\"Alpha - en\" " + s.builtIn("campaignLoadedTxt"));
    EXPECT_FALSE(s.m().needToShowContentUpdMsg);
    // Just over the six seconds, so the note's timer has surely run out.
    s.c->run(6.1);
    EXPECT_FALSE(s.m().campaignSelectionMsgShown);
    EXPECT_EQ(s.m().campaignSelectionMsgTxt, "");
    s.texts().LoadUITextFromJson();  // the next reload shows nothing
    s.app().step(0.02);
    EXPECT_FALSE(s.m().campaignSelectionMsgShown);
}

TEST(ScreenTexts, ARichLabelFollowsItsPlainParentEveryFrame) {
    // This needs no catalogue, so it runs on a bare app. The scope makes that app the current one
    // for the length of the test.
    qb::App app(qb::AppOptions{.name = "rich", .consoleLogLevel = "off"});
    qb::App::Scope scope(app);
    auto& parent = app.createObject("Title");
    auto& plain = parent.add<qb::Label>();
    plain.setText("one");
    auto& child = app.createObject("Rich", &parent);
    auto& rich = child.add<qb::RichLabel>();
    child.add<UITextToRichText>();
    app.step(0.02);
    EXPECT_EQ(rich.text(), "one");
    // The plain label is switched off so that the same text does not show twice, but it stays the
    // source: setText on it still reaches the rich label.
    EXPECT_FALSE(plain.enabled());
    for (const char* t : {"two", "three", "four"}) {
        plain.setText(t);
        // The copy is made during a frame, so each new text needs one step before it shows.
        app.step(0.02);
        EXPECT_EQ(rich.text(), t);
    }
}

// ---- The hidden update menu ----------------------------------------------------------------

TEST(UpdateMenu, FiveQuickTapsOpenItFourOrSlowTapsDoNot) {
    struct Row {
        const char* what;
        std::vector<double> gaps;  // seconds before each tap
        int opens;
    };
    // Ten quick taps open the menu twice, which shows that the count starts over after the fifth.
    // The second row has five taps too, but its longer last gap makes the series too slow.
    const Row rows[] = {
        {"five taps 0.15 s apart", {0, 0.15, 0.15, 0.15, 0.15}, 1},
        {"four taps, a pause, one more", {0, 0.15, 0.15, 0.15, 0.3}, 0},
        {"four taps", {0, 0.15, 0.15, 0.15}, 0},
        {"ten quick taps", {0, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 2},
    };
    for (const auto& r : rows) {
        // A new app for each row keeps taps of one row from counting in the next.
        qb::App app(qb::AppOptions{.name = "taps", .consoleLogLevel = "off"});
        qb::App::Scope scope(app);
        auto& h = app.createObject("ApiSettingBtn").add<APIMenuBtnHandler>();
        int opens = 0;
        h.onTapClick = [&] { ++opens; };
        app.step(0.05);
        qb::PointerEvent e{};
        for (double gap : r.gaps) {
            // The gap passes in frames of 0.05 s, and one more frame follows each tap, so the time
            // between two taps is the row's gap plus 0.05 s.
            app.run(gap, 0.05);
            h.onPointerClick(e);
            app.step(0.05);
        }
        // Another second runs before counting, so that an opening that comes late is counted as
        // well.
        app.run(1, 0.05);
        EXPECT_EQ(opens, r.opens) << r.what;
    }
}

// Adds the menu's controls to the stored client and hands them to the manager. The app owns the
// scene objects and the pointers only refer to them; the base, with the app in it, outlives these
// members.
struct Menu : Stored {
    qb::Button* update;
    qb::Button* close;
    qb::Dropdown* campaigns;
    qb::Dropdown* languages;
    qb::Image* bar;
    qb::SceneObject* panel;
    Menu() {
        auto& a = app();
        panel = &a.createObject("UpdateMenu");
        update = &a.createObject("APIUpdateBtn", panel).add<qb::Button>();
        close = &a.createObject("CloseApiMenuBtn", panel).add<qb::Button>();
        campaigns = &a.createObject("CampaignDropdown", panel).add<qb::Dropdown>();
        languages = &a.createObject("LanguageDropdown", panel).add<qb::Dropdown>();
        bar = &a.createObject("Fill", panel).add<qb::Image>();
        auto& v = m().view;
        v.updateMenuGO = *panel;
        v.APIUpdateBtn = *update;
        v.closeApiMenuBtn = *close;
        // The dropdowns are connected through this call rather than through a view field, so that
        // the manager can fill them and take their changes.
        m().BindDropdowns(campaigns, languages);
        v.downProgressImgObj = *bar;
        // These buttons are made outside the panel, so their active state can be tested apart from
        // the panel's.
        for (int i = 0; i < 3; ++i) m().apiSettingSubMenuBtnsToMove.emplace_back(a.createObject("SubBtn"));
        a.step(0.02);
    }
    bool usable() const {
        return update->interactable() && close->interactable() && campaigns->interactable() &&
               languages->interactable();
    }
    // Not the opposite of usable(): when only some controls are off, both are false. A test that
    // asks for locked() therefore fails on a menu that is only partly locked.
    bool locked() const {
        return !update->interactable() && !close->interactable() && !campaigns->interactable() &&
               !languages->interactable();
    }
};

TEST(UpdateMenu, ViewsMoveTheStateAndTheSubMenu) {
    Menu s;
    // Walks through the views in order: sub menu, change of content, closed. Each step expects the
    // state the one before left behind.
    s.m().APISubMenuAnimateBtnClick();
    EXPECT_EQ(s.m().currentApiMenuState, UpdateAPIManager::APIMenuState::SubMenu);
    // Gives the sub menu's animation half a second to finish before the buttons are looked at.
    s.c->run(0.5);
    for (auto& b : s.m().apiSettingSubMenuBtnsToMove) EXPECT_TRUE(b->activeSelf());
    s.m().ClickOpenContentChangeMenu();
    s.c->run(0.5);
    EXPECT_EQ(s.m().currentApiMenuState, UpdateAPIManager::APIMenuState::ChangeContent);
    for (auto& b : s.m().apiSettingSubMenuBtnsToMove) EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(s.panel->activeSelf());
    // This view selects stored content, so the update button is hidden; activeSelf reads the
    // button's own flag, whatever the panel's state.
    EXPECT_FALSE(s.update->object().activeSelf());
    // The kit's two campaigns, Alpha and Beta.
    EXPECT_EQ(s.campaigns->options().size(), 2u);
    s.m().CloseBtnClick(s.panel);
    s.app().step(0.02);
    EXPECT_EQ(s.m().currentApiMenuState, UpdateAPIManager::APIMenuState::None);
    EXPECT_FALSE(s.panel->activeSelf());
}

TEST(UpdateMenu, ADownloadShowsItsProgressAndLocksTheMenuUntilItEnds) {
    Menu s;
    s.m().ClickOpenContentChangeMenu();  // hides the update button
    s.app().step(0.02);
    ASSERT_FALSE(s.update->object().activeSelf());
    // Takes a value only when it differs from the last one, so a bar that stands still for many
    // frames adds one entry.
    std::vector<float> fills;
    bool lockedThroughout = true;
    s.c->parser().DownloadCampainsUpdData();
    s.c->runUntil([&] {
        if (s.m().isDownloadingNow) {
            // fills is empty only at the first downloading frame seen, so that frame alone may
            // still be unlocked. From the next one on, a single unlocked frame turns the flag
            // false for good.
            lockedThroughout = lockedThroughout && (s.locked() || fills.empty());
            if (fills.empty() || fills.back() != s.bar->fillAmount()) fills.push_back(s.bar->fillAmount());
        }
        return s.c->finishedEvents > 0;
    });
    EXPECT_TRUE(lockedThroughout);
    EXPECT_TRUE(s.update->object().activeSelf());  // shown for the download
    // Neighbouring entries differ, so sorted means that the bar rose each time and never fell
    // back.
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << ::testing::PrintToString(fills);
    // At least four different levels are asked for: a bar that jumps from 0 to 1 gives only two
    // and fails.
    EXPECT_GE(fills.size(), 4u) << ::testing::PrintToString(fills);
    // The finished event comes before the menu is released; two frames let the controls unlock and
    // the bar return to 0.
    s.app().step(0.02);
    s.app().step(0.02);
    EXPECT_TRUE(s.usable());
    EXPECT_FLOAT_EQ(s.bar->fillAmount(), 0);
    EXPECT_TRUE(s.m().restartScreenShown);
}

TEST(UpdateMenu, FailuresShowThePopupOfTheirScreen) {
    Menu s;
    const std::string failed = s.texts().GetUITextByIndentifier("updateFailedTxt");
    const std::string again = s.texts().GetUITextByIndentifier("downloadAgainTxt");
    // A download from the menu whose request fails: the download-again text and a close button.
    s.c->app().callInto([&] { s.c->parser().startRoutine(s.c->parser().DownloadCampainUpdData(s.site.url() + "/nothing")); });
    s.c->runUntil([&] { return s.c->finishedEvents > 0; });
    EXPECT_TRUE(s.m().serverErrorPopupShown);
    // The popup text has three lines: the failure text, the reason in brackets and the
    // download-again text. Only its two ends are compared, because the reason comes from the
    // failed request.
    EXPECT_TRUE(s.m().serverErrorMsgTxt.starts_with(failed + "\n(")) << s.m().serverErrorMsgTxt;
    EXPECT_TRUE(s.m().serverErrorMsgTxt.ends_with(")\n" + again)) << s.m().serverErrorMsgTxt;
    EXPECT_TRUE(s.m().closeServerErrorPopupBtnShown);
    EXPECT_FALSE(s.m().retryFromServerErrorPopupBtnShown || s.m().restartFromServerErrorPopupBtnShown);
    EXPECT_FALSE(s.m().isDownloadingNow);
    EXPECT_EQ(s.m().downloadStatusTxt, "Server Error.");
    // The status line clears itself after about three seconds, while the popup waits for a button.
    s.c->run(3.1);
    EXPECT_EQ(s.m().downloadStatusTxt, "");

    // The launch check's failure, from its retry while a download from the menu runs: retry and
    // restart, and the running download keeps the menu locked.
    s.m().isDownloadingNow = true;
    s.m().startRoutine(s.m().ResetUIOnServerFailure("HTTP 500", ServerErrorOnScreen::AutoUpdate));
    s.c->run(0.1);
    // The launch check's popup has no download-again line, and its reason is given here, so the
    // whole text can be compared.
    EXPECT_EQ(s.m().serverErrorMsgTxt, failed + "\n(HTTP 500)");
    EXPECT_FALSE(s.m().closeServerErrorPopupBtnShown);
    EXPECT_TRUE(s.m().retryFromServerErrorPopupBtnShown && s.m().restartFromServerErrorPopupBtnShown);
    // This failure belongs to the launch check, so it must not end the other download: clearing
    // the flag would unlock the menu in the middle of it.
    EXPECT_TRUE(s.m().isDownloadingNow);
    EXPECT_TRUE(s.locked());
}

TEST(UpdateMenu, TheExtraScreenGoesOneAndAHalfSecondsAfterItsCloseUnlessShownAgain) {
    Menu s;
    s.m().ShowExtraDownloadingScreen();
    s.m().CloseExtraDownloadingScreen();
    // One second is less than the delay, so the screen must still be there.
    s.c->run(1.0);
    EXPECT_TRUE(s.m().extraDownloadingScreenShown);
    s.m().ShowExtraDownloadingScreen();  // shown again: the pending hide is off
    // Two seconds have now passed since the first close. The old hide was due at 1.5 s and would
    // have struck within this second if showing the screen again had not cancelled it.
    s.c->run(1.0);
    EXPECT_TRUE(s.m().extraDownloadingScreenShown);
    s.m().CloseExtraDownloadingScreen();
    // Counts from the second close, and 1.6 s is just past its delay.
    s.c->run(1.6);
    EXPECT_FALSE(s.m().extraDownloadingScreenShown);
    EXPECT_TRUE(s.app().captureLog().contains("Closing Extra Download Screen"));
}

TEST(UpdateMenu, ResetToDefaultsWipesTheStoreAndAsksForARestart) {
    Menu s;
    int restarts = 0;
    // A counter takes the place of the real scene restart, so the test can see how often it is
    // asked for.
    s.app().service<ContentLinks>().restartScene = [&] { ++restarts; };
    // Read before the reset, because the reset wipes the store that screen texts are loaded from.
    const std::string text = s.texts().GetUITextByIndentifier("setDefaultDataPopupTxt");
    ASSERT_FALSE(text.empty());
    s.c->parser().SetToDefault();
    EXPECT_FALSE(std::filesystem::exists(s.c->store() + "/api_json"));
    EXPECT_TRUE(s.m().restartScreenShown);
    EXPECT_EQ(s.m().downldCompleteRestartTxt, text);
    s.m().RestartApplication();
    // Exactly one restart, after the explicit call: the reset itself only shows the restart
    // screen.
    EXPECT_EQ(restarts, 1);
}

// ---- Campaign pictures ---------------------------------------------------------------------

TEST(CampaignImages, StoredPicturesReplaceTheBuiltInOnesWhenTheSceneKnowsTheirName) {
    Stored s;
    auto& m = s.m();
    auto builtIn = [](const std::string& name) {
        auto sprite = qb::Sprite::whole(std::make_shared<qb::Texture>(2, 2));
        sprite->setName(name);
        return sprite;
    };
    // A stored picture is used only if a sprite of the same name is in this list. "Logo" is left
    // out, so the Logo.png written below must have no effect.
    m.imgsOther = {builtIn("Background"), builtIn("Splash"), builtIn("Tutorial")};  // no "Logo"
    auto image = [&](const char* name) {
        auto& i = s.app().createObject(name).add<qb::Image>();
        // Every image starts with a sprite named "scene", so a name that is still "scene" later
        // means the image was not touched.
        i.setSprite(builtIn("scene"));
        return &i;
    };
    auto* logo = image("logo");
    auto* bg1 = image("bg1");
    auto* bg2 = image("bg2");
    auto* splash = image("splash");
    auto* tutorial = image("tutorial");
    m.images.logos = {*logo};
    m.images.backgrounds = {*bg1, *bg2};
    m.images.splashScreenBackground = *splash;
    m.images.tutorGameImageBackground = *tutorial;
    const std::string dir = s.c->store() + "/CampaignsCommonMedia/Alpha/en/";
    auto png = [](int w, int h) { return qb::test::pngBytes(w, h); };
    // Removes whatever the download stored for this campaign and language, so that only the files
    // written here can be found.
    std::filesystem::remove_all(dir);
    qb::test::writeFile(dir + "Logo.png", png(10, 10));
    qb::test::writeFile(dir + "Background.png", png(800, 600));
    qb::test::writeFile(dir + "Splash.png", png(800, 600));
    // No tutorial picture stored.
    m.UpdateLogoImages();
    m.UpdateSplashImages();
    m.UpdateBackgroundImages();
    m.UpdateTutorialGameImage();
    EXPECT_EQ(logo->sprite()->name(), "scene");
    EXPECT_EQ(tutorial->sprite()->name(), "scene");
    // Fatal, since the checks that follow have meaning only if the picture was replaced.
    ASSERT_NE(bg1->sprite()->name(), "scene");
    EXPECT_EQ(bg1->sprite(), bg2->sprite());  // one sprite shared
    // The background uses only half the width of its picture: of 800 by 600 the sprite covers 400
    // by 600 from the corner at 0, 0. The splash picture of the same size is shown whole.
    EXPECT_EQ(bg1->sprite()->rect(), (qb::Rect{0, 0, 400, 600}));
    EXPECT_EQ(splash->sprite()->rect(), (qb::Rect{0, 0, 800, 600}));

    // A picture that does not decode leaves the image as it was, with its log line.
    qb::test::writeFile(dir + "Background.png", "not a picture");
    // bg1 still shows the picture loaded above, so it gets the "scene" sprite back before the bad
    // file is tried.
    bg1->setSprite(builtIn("scene"));
    m.UpdateBackgroundImages();
    EXPECT_EQ(bg1->sprite()->name(), "scene");
    EXPECT_TRUE(s.app().captureLog().contains("SetStoredTexToUI_IMG error: "));
}

TEST(CampaignImages, CategoryPicturesNeedTheSelectedCampaign) {
    Stored s;
    s.app().createObject("QuizLoader").add<QuizLoader>();
    // The result is false while the selected campaign, Alpha, is in the catalogue, and true once
    // the preference names one that is not. Callers must not take true to mean that the pictures
    // were loaded.
    EXPECT_FALSE(s.m().LoadCharacterImages());
    s.prefs().setText("SelectedCampaignPrefs", "Nowhere");
    EXPECT_TRUE(s.m().LoadCharacterImages());
}

// ---- Terms and privacy ---------------------------------------------------------------------

struct Terms : Stored {
    GDRPScreenCtrl* g;
    qb::Label* terms;
    qb::Label* privacy;
    Terms() {
        for (const char* l : {"ar", "bg", "en", "ro", "ru"}) {
            site.put(std::string("termsandConditions/") + l + ".txt", std::string("terms ") + l);
            // The Romanian privacy text is left out, so one of the ten requests fails.
            if (std::string(l) != "ro") site.put(std::string("privacypolicy/") + l + ".txt", std::string("privacy ") + l);
        }
        auto& o = app().createObject("GDRPScreenCtrl");
        g = &o.add<GDRPScreenCtrl>();
        terms = &app().createObject("Terms").add<qb::Label>();
        privacy = &app().createObject("Privacy").add<qb::Label>();
        // Set before init() runs, because init() takes the shown texts as the fall-back.
        terms->setText("scene terms");
        privacy->setText("scene privacy");
        g->termsAndConditionsText = *terms;
        g->privacyPolicyText = *privacy;
    }
};

TEST(TermsTexts, TheTenFilesAreFetchedInOrderAndAFailedOneIsLoggedOnly) {
    Terms s;
    s.g->init();
    // The server has already answered the catalogue download of the set-up, so only requests from
    // this index on belong to the test.
    const auto before = s.site.server().seenRequests().size();
    bool done = false;
    s.app().callInto([&] {
        // The lambda captures nothing and gets its pointers as parameters, because parameters are
        // copied into the coroutine's frame. Captures would live in the lambda object, which is
        // gone before the routine resumes.
        s.g->startRoutine([](GDRPScreenCtrl* g, bool* d) -> qb::Routine {
            co_await g->DownloadGdrpDataFromServer();
            *d = true;
        }(s.g, &done));
    });
    ASSERT_TRUE(s.c->runUntil([&] { return done; }, 60));
    std::vector<std::string> seen;
    auto all = s.site.server().seenRequests();
    for (std::size_t i = before; i < all.size(); ++i) seen.push_back(all[i].target);
    std::vector<std::string> expected;
    // The order is terms and then privacy, one language after the other, and the failed Romanian
    // file must not stop the Russian ones behind it.
    for (const char* l : {"ar", "bg", "en", "ro", "ru"}) {
        expected.push_back(std::string("/termsandConditions/") + l + ".txt");
        expected.push_back(std::string("/privacypolicy/") + l + ".txt");
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(s.app().captureLog().count("DownloadImage error: "), 1u);
    auto& f = s.app().service<qb::Files>();
    // Five terms files but four privacy files: the failed request must not leave an empty file
    // behind.
    EXPECT_EQ(f.listFiles(s.g->TermsAndConditionsLocalFolder()).size(), 5u);
    EXPECT_EQ(f.listFiles(s.g->PrivacyPolicyLocalFolder()).size(), 4u);
}

TEST(TermsTexts, StoredTextsWinOverTheSceneTextsOfTheirLanguage) {
    Terms s;
    // Must come before the first language change, since it keeps the scene texts that the rows
    // below fall back to.
    s.g->init();
    const std::string t = s.g->TermsAndConditionsLocalFolder(), p = s.g->PrivacyPolicyLocalFolder();
    qb::test::writeFile(t + "en.txt", "stored terms");
    qb::test::writeFile(p + "en.txt", "");  // empty: the scene text
    // The file is there, but "de" is not one of the five languages, so it must not be opened.
    qb::test::writeFile(t + "de.txt", "never read");
    struct Row {
        const char* lang;
        const char* terms;
        const char* privacy;
    };
    // The rows run on one screen, so order matters: "de" after "en" shows that the scene text
    // comes back after a stored one. "../en" must not be joined into a path, and "ar" is a known
    // language with no stored file.
    for (const Row& r : {Row{"en", "stored terms", "scene privacy"}, Row{"de", "scene terms", "scene privacy"},
                         Row{"../en", "scene terms", "scene privacy"}, Row{"ar", "scene terms", "scene privacy"}}) {
        s.g->ChangeGDPRLang(r.lang);
        EXPECT_EQ(s.terms->text(), r.terms) << r.lang;
        EXPECT_EQ(s.privacy->text(), r.privacy) << r.lang;
    }
    // A language change follows; a second init takes the shown text as its fall-back.
    UpdateAPIManager::onLangChanged.in(s.app()).raise("en");
    EXPECT_EQ(s.terms->text(), "stored terms");
    s.g->init();
    EXPECT_EQ(s.g->defaultTermsAndConditions, "stored terms");
}

}  // namespace
