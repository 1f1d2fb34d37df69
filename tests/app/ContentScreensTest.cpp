// The content's screens in the game's own scene, drawn: the sign-up with the consent text and the
// terms buttons, the hidden update menu opened by five taps and caught mid-download, and an ad
// over the quiz stage. The pictures go where $QB_PICTURES_DIR says (else a temporary folder).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include <spdlog/sinks/null_sink.h>

#include "app/ContentScene.h"
#include "app/LobbyScene.h"
#include "app/MainScene.h"
#include "content/GDRPScreenCtrl.h"
#include "content/InternalAdsCtrl.h"
#include "content/UITextHolder.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "lobby/LobbyManager.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "services/content/ContentServer.h"
#include "tests/match/MatchTestScene.h"
#include "tests/support/TestSupport.h"

namespace {

// The temporary folder is a member and is made even when the variable is set, so it lasts as long
// as the test may still write pictures.
struct Pictures {
    qb::test::TempDir temp;
    std::filesystem::path dir;
    Pictures() {
        const char* env = std::getenv("QB_PICTURES_DIR");
        // A variable that is set but empty counts as unset.
        dir = env && *env ? std::filesystem::path(env) : temp.path();
        std::filesystem::create_directories(dir);
    }
    void take(qb::App& app, const char* name) {
        // The first test holds no scope of its own for the app, so one is opened here around the
        // renderer's work.
        qb::App::Scope scope(app);
        const auto path = (dir / name).string();
        EXPECT_TRUE(app.service<qb::Renderer>().saveScreenshot(path)) << path;
        // A written file can still be empty or cut short, so its size is checked too; file_size
        // throws when there is no file at all.
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
    }
};

// Corners 0 and 2 lie opposite each other, so their mean is the middle: (10, 20) and (110, 60)
// give (60, 40).
qb::Vec2 centre(const qb::SceneObject& o) {
    auto c = qb::RectTransform::of(o)->worldCorners();
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

// The game as a client of a loopback content server. Members go in reverse order of declaration,
// so the app ends first, then the server it downloads from, and last the folder both write into.
struct Game {
    qb::test::TempDir data;
    std::unique_ptr<qb::ContentServer> server;
    std::unique_ptr<qb::App> app;
    Game() {
        qb::ContentServerOptions co;
        co.root = qb::test::sourceDir() / "samples/content";
        // The content is read from the source tree, but reports go to the temporary folder so that
        // a run leaves the samples as they were.
        co.reportsDir = data.path() / "reports";
        co.log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::null_sink_mt>());
        server = std::make_unique<qb::ContentServer>(co);
        EXPECT_TRUE(server->start());
        qb::AppOptions o;
        o.name = "game";
        o.persistentPath = (data.path() / "client").string();
        o.consoleLogLevel = "off";
        app = std::make_unique<qb::App>(o);
        app->captureLog();
        // The server has to be started by now, because its address is handed to the content setup
        // here.
        qb::PrepareContent(*app, server->url());
        app->addScene("Main", [](qb::App& a) {
            a.createObject("Main Camera").add<qb::Camera>().setBackgroundColor(qb::Color::rgba8(24, 32, 64));
            qb::LobbySceneValues values;
            qb::BuildContentObjects(a, values);
            qb::BuildGameScene(a, qb::LobbySceneOptions{});
        });
        app->loadScene(0);
    }
    // Runs on simulated time: 120 s are about 6000 frames of 0.02 s, with no real waiting. A frame
    // is stepped before the condition is asked, so at least one always runs; false means the time
    // ran out.
    bool runUntil(const std::function<bool()>& done, double seconds = 120) {
        for (double t = 0; t < seconds; t += 0.02) {
            app->step(0.02);
            if (done()) return true;
        }
        return false;
    }
    // The downloads run on the loopback server in real time: the game's frames wait for them a
    // little each, up to a wall-clock bound.
    bool runUntilServed(const std::function<bool()>& done, double wallSeconds = 90) {
        // The steady clock keeps the bound right even if the system's time is set during the run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < until) {
            app->step(0.02);
            if (done()) return true;
            // The pause leaves the processor to the server. Game time still runs ahead of real
            // time, as every 0.02 s frame waits only about 0.3 ms here.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return false;
    }
    // The click goes through the input service at a screen position instead of calling a handler,
    // so the layout is tested too; the frame after it lets the game take the click in.
    void click(const qb::SceneObject& o) {
        app->service<qb::Input>().click(centre(o));
        app->step(0.02);
    }
};

TEST(ContentScreens, TheSignUpAndTheUpdateMenuMidDownloadArePictured) {
    Pictures pictures;
    Game g;
    qb::App& app = *g.app;
    auto parts = qb::FindLobbyScene(app);
    ASSERT_TRUE(parts.registrationCanvas && parts.consentToggle);
    auto* m = UpdateAPIManager::Instance();
    ASSERT_NE(m, nullptr);
    // The launch check's download ends with the restart popup; a restart reads the store again.
    const bool restart = g.runUntilServed([&] { return m->restartScreenShown; });
    // The console log is off, so a failed launch check would say nothing; the captured warnings
    // and errors are printed before the assertion ends the test.
    if (!restart)
        for (auto& l : app.captureLog().lines())
            if (l.level >= spdlog::level::warn) std::cerr << l.text << "\n";
    ASSERT_TRUE(restart);
    // Clearing the flag and scheduling a reload take the place of the restart, so the same app can
    // go on to the sign-up.
    m->restartScreenShown = false;
    app.callInto([] { UpdateDataParser::Instance()->ScheduleReload(); });
    ASSERT_TRUE(g.runUntil([&] { return parts.registrationCanvas->activeInHierarchy(); }));
    // A condition that never holds turns runUntil into a plain run of one simulated second, and
    // its false result is ignored.
    g.runUntil([] { return false; }, 1);

    // The campaign's texts are on the sign-up: its title and the consent line.
    auto* texts = UITextHolder::Instance();
    auto* privacy = parts.registrationCanvas->findChild("GDPRHolder/ConsentText")->get<qb::Label>();
    EXPECT_EQ(privacy->text(), texts->GetUITextByIndentifier("readPrivacyTxt"));
    // Two empty texts would also be equal, so the comparison above proves something only together
    // with this check.
    EXPECT_FALSE(privacy->text().empty());
    auto* title = parts.splashCanvas->findChild("Title")->get<qb::Label>();
    EXPECT_EQ(title->text(), "Dravani Discovery");
    // The consent follows the box: ticked, unticked, ticked; with the form filled the submit opens.
    parts.name->setText("Ana");
    parts.email->setText("ana@example.org");
    parts.division->setText("North");
    // The box starts unticked, so the first click ticks it. The odd number of clicks leaves it
    // ticked, which the checks after the loop rely on.
    for (bool ticked : {true, false, true}) {
        g.click(parts.consentToggle->object());
        g.runUntil([] { return false; }, 0.1);
        EXPECT_EQ(parts.consentToggle->isOn(), ticked);
        EXPECT_EQ(parts.consent->isGDRPSelected, ticked);
        EXPECT_EQ(parts.submit->interactable(), ticked);
    }
    // A box that reports its value again (as a stored form's offer does) leaves the consent as
    // the box shows it.
    parts.consentToggle->onValueChanged.raise(true);
    EXPECT_TRUE(parts.consent->isGDRPSelected);
    pictures.take(app, "sign-up.png");

    // Five quick taps on the hidden target open the sub-menu; its update entry the update view.
    auto* target = parts.registrationCanvas->findChild("ApiSettingBtn");
    // Each tap takes the click's own frame and another 0.05 s, so all five fall within 0.35 s of
    // game time.
    for (int i = 0; i < 5; ++i) {
        g.click(*target);
        app.step(0.05);
    }
    EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::SubMenu);
    g.runUntil([] { return false; }, 0.5);
    auto* menu = app.find("UpdateMenuCanvas");
    ASSERT_NE(menu, nullptr);
    g.click(*menu->findChild("ApiSubMenu/UpdateContentBtn"));
    EXPECT_EQ(m->currentApiMenuState, UpdateAPIManager::APIMenuState::Update);
    g.click(*menu->findChild("UpdateMenu/APIUpdateBtn"));
    auto* confirm = app.find("DownloadConfirmationScreen");
    ASSERT_TRUE(confirm && confirm->activeSelf());
    g.click(*confirm->findChild("Box/Yes"));
    // Both conditions must hold in the same frame: progress alone could also be read after the
    // download had ended.
    ASSERT_TRUE(g.runUntilServed([&] { return m->isDownloadingNow && m->downloadProgress >= 0.4f; }));
    // The bar gets one more frame to follow the progress. It is then checked against 0.3, a margin
    // below the 0.4 already reached.
    g.app->step(0.02);
    auto* bar = menu->findChild("UpdateMenu/ProgressBar/Fill")->get<qb::Image>();
    EXPECT_GT(bar->fillAmount(), 0.3f);
    EXPECT_FALSE(menu->findChild("UpdateMenu/APIUpdateBtn")->get<qb::Button>()->interactable());
    pictures.take(app, "update-menu.png");
    // The download is let run to its end before the game and its server are torn down.
    ASSERT_TRUE(g.runUntilServed([&] { return !m->isDownloadingNow; }));
}

// This test needs no server: the catalogue is put in place by hand, and the ad is asked for
// directly instead of waiting for the quiz stage to do it.
TEST(ContentScreens, AnAdIsPicturedOverTheQuizStage) {
    Pictures pictures;
    qb::test::TempDir data;
    qb::AppOptions o;
    o.name = "ads";
    o.seed = 4;
    o.persistentPath = data.str();
    o.consoleLogLevel = "off";
    qb::App app(o);
    qb::App::Scope scope(app);
    app.createObject("Main Camera").add<qb::Camera>().setBackgroundColor(qb::Color::rgba8(24, 32, 64));
    auto s = matchtest::BuildMatchScene(app, {.viewId = 0, .looks = true});
    app.createObject("UpdateDataParser").add<UpdateDataParser>();
    app.createObject("UITextHolder").add<UITextHolder>();
    auto* ads = InternalAdsCtrl::Instance();
    ASSERT_NE(ads, nullptr);
    qb::BuildAdOverlay(app, *ads);
    // One active campaign with one text tip in one language. The campaign and language chosen in
    // the preferences below must match the names used here.
    const std::string catalogue = R"({"campaigns": [{"name": "Alpha", "adsActive": true,
        "textTips": [{"text": "Tip", "translations": [{"language": "en",
          "text": "Did you know? An octopus has three hearts and blue blood."}]}]}]})";
    // The catalogue is given twice, as a file under the app's storage folder and, parsed, as the
    // parser's current data.
    qb::test::writeFile(data.path() / "UpdateData/api_json", catalogue);
    auto& p = app.service<qb::Preferences>();
    p.setText("SelectedCampaignPrefs", "Alpha");
    p.setText("SelectedLanguagePrefs", "en");
    UpdateDataParser::Instance()->campaignsUpdateData = UpdateDataParser::ReadCatalogue(catalogue, nullptr).value;
    app.run(10.5, 0.02);
    ASSERT_TRUE(ads->isAdsReady);

    QuestionRecvFormat selector;
    selector.categoryID = 0;
    selector.categoryCode = 1;
    s.quiz->ShowQuestion(selector);
    // The question gets time to come onto the stage, so that the picture has something under the
    // ad.
    app.run(1.5, 0.02);
    ASSERT_TRUE(ads->ShowAd());
    app.run(0.5, 0.02);
    EXPECT_TRUE(ads->IsAdActive());
    EXPECT_TRUE(ads->adText->object().activeInHierarchy());
    pictures.take(app, "ad-over-quiz.png");
    // With the 0.5 s already run this makes 15.5 s, just past the ad's 15 s.
    app.run(15, 0.02);
    EXPECT_FALSE(ads->IsAdActive());
}

// The quiz stage asks for an ad once five questions have ended since the last one, and its
// close waits while the ad is on screen.
TEST(ContentScreens, TheQuizStageShowsAnAdEveryFifthQuestionAndWaitsForIt) {
    qb::test::TempDir data;
    qb::AppOptions o;
    o.name = "cadence";
    o.seed = 5;
    o.persistentPath = data.str();
    o.consoleLogLevel = "off";
    qb::App app(o);
    qb::App::Scope scope(app);
    // Nobody answers in this test, so a question time of 1 keeps the fifteen rounds short.
    auto s = matchtest::BuildMatchScene(app, {.viewId = 0, .questionTime = 1});
    app.createObject("UpdateDataParser").add<UpdateDataParser>();
    auto* ads = InternalAdsCtrl::Instance();
    qb::BuildAdOverlay(app, *ads);
    const std::string catalogue = R"({"campaigns": [{"name": "Alpha", "adsActive": true,
        "textTips": [{"text": "T", "translations": [{"language": "en", "text": "one"}, {"language": "en", "text": "two"}]}]}]})";
    qb::test::writeFile(data.path() / "UpdateData/api_json", catalogue);
    app.service<qb::Preferences>().setText("SelectedCampaignPrefs", "Alpha");
    app.service<qb::Preferences>().setText("SelectedLanguagePrefs", "en");
    UpdateDataParser::Instance()->campaignsUpdateData = UpdateDataParser::ReadCatalogue(catalogue, nullptr).value;
    std::vector<int> shownAt;
    int question = 0;
    // The listener holds the counter by reference and so notes the question that was running when
    // the ad came up.
    InternalAdsCtrl::onAdShowed.in(app).add([&](AdType) { shownAt.push_back(question); });
    app.run(10.5, 0.02);
    ASSERT_TRUE(ads->isAdsReady);
    for (int q = 1; q <= 15; ++q) {
        question = q;
        QuestionRecvFormat selector;
        selector.categoryID = 0;
        selector.categoryCode = 1;
        s.quiz->ShowQuestion(selector);
        double waited = 0;
        // The count is asked as well as the done flag, since a flag still set from the question
        // before would end the wait at once. The 40 s bound leaves room for an ad's 15 s.
        for (; waited < 40 && !(s.quiz->numOfAskedQuestions >= q && s.quiz->isAllProcessDone); waited += 0.02)
            app.step(0.02);
        ASSERT_EQ(s.quiz->numOfAskedQuestions, q);
        // The stage's close comes after the ad's 15 s when one was shown at this question's end.
        const bool adNow = !shownAt.empty() && shownAt.back() == q;
        if (adNow) EXPECT_GT(waited, ads->timeToShow) << q;
        else EXPECT_LT(waited, ads->timeToShow) << q;
        EXPECT_FALSE(ads->IsAdActive());
    }
    // Three ads in fifteen questions show that the count starts again after each ad.
    EXPECT_EQ(shownAt, (std::vector<int>{5, 10, 15}));
}

}  // namespace
