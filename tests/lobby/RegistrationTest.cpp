// The second start mode: which screen each stored mode opens, the registration form's checks and
// submit, the approval messages, and the kept manager across a scene reload.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/RegistrationScene.h"
#include "content/GDRPScreenCtrl.h"
#include "content/User.h"
#include "lobby/RegistrationMngr.h"
#include "lobby/SplashLoader.h"
#include "match/MessageBus.h"
#include "match/SFXManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "tests/support/TestSupport.h"

namespace {

// Notes every player record handed to the quiz stage.
class UserWatcher : public qb::Component {
public:
    // Shared pointers, so a test can check that the stage got the manager's own record and not a
    // copy.
    std::vector<std::shared_ptr<User>> users;

protected:
    // The subscription is made on start, so a freshly loaded scene needs a step before a published
    // record is noted.
    void onStart() override {
        MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) {
            if (m->msgID() == MSG_ID::SET_USER_STATS_ATSTART) users.push_back(m->data().as<User>());
        });
    }
};

// One scene, "Main": the consent, the sound effects, the splash, a watcher and the second mode's
// screens. Reloading it builds them all again; the first RegistrationMngr stays.
struct Second : ::testing::Test {
    // Declared before the app, which stores its files there, so the directory is made first and
    // removed last.
    qb::test::TempDir dir;
    qb::App app{qb::AppOptions{.name = "second", .persistentPath = dir.str(), .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::LogCapture& log = app.captureLog();
    // Filled again by each scene build, as are the pointers below; after a reload they all refer
    // to the new objects.
    RegistrationMngr::SceneRefs r;
    GDRPScreenCtrl* consent = nullptr;
    SplashLoader* splash = nullptr;
    UserWatcher* watcher = nullptr;
    qb::AudioSource* buttons = nullptr;

    Second() {
        app.addScene("Main", [this](qb::App& a) {
            consent = &a.createObject("GDRPScreenCtrl").add<GDRPScreenCtrl>();
            auto& sfxObj = a.createObject("SFXManager");
            auto& sfx = sfxObj.add<SFXManager>();
            sfx.bgAudioSource = &a.createObject("Music", &sfxObj).add<qb::AudioSource>();
            buttons = sfx.btnsAudioSource = &a.createObject("Buttons", &sfxObj).add<qb::AudioSource>();
            // Half a second of silence, long enough for a test to find the source still playing
            // right after the press.
            sfx.registerBtnSFX = qb::AudioClip::silent("register", 0.5);
            splash = &a.createObject("SplashLoader").add<SplashLoader>();
            watcher = &a.createObject("Watcher").add<UserWatcher>();
            r = qb::BuildRegistrationScreen(a);
        });
        app.loadScene(0);
        // The first step starts the components, the watcher's subscription among them.
        app.step(0.02);
    }
    // The manager can be older than the screens in r, since it outlives a reload.
    RegistrationMngr& mngr() { return *RegistrationMngr::Instance(); }
    void fill(const std::string& name, const std::string& email, const std::string& age) {
        r.nameInput->setText(name);
        r.emailInput->setText(email);
        r.ageInput->setText(age);
        app.step(0.02);  // a fixed step checks the fields
    }
    bool submitEnabled() const { return r.submitBtn->interactable(); }
};

// An unset or empty mode falls back to the registration screen. Names are compared exactly:
// "gamemode" opens neither screen, but the waiting screen still closes.
TEST_F(Second, EachStoredModeOpensItsScreenAndTheWaitingScreenAlwaysCloses) {
    struct Case {
        const char* mode;  // null: never stored
        bool registration;
        bool viewer;
    };
    const Case cases[] = {
        {nullptr, true, false}, {"", true, false}, {"GameMode", true, false},
        {"ShowThreats", false, true}, {"gamemode", false, false}, {"Lobby", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "(unset)");
        auto& prefs = app.service<qb::Preferences>();
        // Cleared before the reload, so that neither the new scene nor the unset case sees the
        // mode of the row before.
        prefs.remove(RegistrationMngr::kSelectedMode);
        app.reloadScene();
        app.step(0.02);
        // Opened by hand, so that its closing can be seen in every row.
        r.serverWaitingCanvas->setActive(true);
        if (c.mode) {
            splash->SelectMode(c.mode);
            EXPECT_EQ(prefs.getText(RegistrationMngr::kSelectedMode), c.mode);
        } else {
            // With nothing stored the splash is left out and the manager reads the missing
            // preference itself.
            mngr().SetupGameMode();
        }
        EXPECT_EQ(r.registrationCanvas->activeSelf(), c.registration);
        EXPECT_EQ(r.registrationView->activeInHierarchy(), c.registration);
        EXPECT_FALSE(r.waitingApprovalView->activeInHierarchy());
        EXPECT_EQ(r.threatsViewCanvas->activeSelf(), c.viewer);
        EXPECT_EQ(r.threatsViewMngrRef->activeSelf(), c.viewer);
        EXPECT_FALSE(r.serverWaitingCanvas->activeSelf());
    }
}

// The open canvas decides: while it is active, choosing its mode again must not touch the views
// inside, or a player waiting for approval would be thrown back to the form.
TEST_F(Second, ChoosingAnOpenModeAgainDoesNotShowItAgainAndTheViewerCloses) {
    splash->SelectMode("GameMode");
    r.registrationView->setActive(false);  // e.g. waiting for approval
    r.serverWaitingCanvas->setActive(true);
    splash->SelectMode("GameMode");
    EXPECT_FALSE(r.registrationView->activeSelf());
    EXPECT_FALSE(r.serverWaitingCanvas->activeSelf());

    splash->SelectMode("ShowThreats");
    // Switched off while its canvas stays open, to show that the second choice does not switch it
    // on again.
    r.threatsViewMngrRef->setActive(false);
    splash->SelectMode("ShowThreats");
    EXPECT_FALSE(r.threatsViewMngrRef->activeSelf());
    // Switched back on, so that the close button has both objects to turn off.
    r.threatsViewMngrRef->setActive(true);
    r.threatsViewCanvas->findChild("CloseBtn")->get<qb::Button>()->press();
    EXPECT_FALSE(r.threatsViewCanvas->activeSelf());
    EXPECT_FALSE(r.threatsViewMngrRef->activeSelf());
}

// Each row spoils one condition of an otherwise good form. "007" counts as 7 and passes, while
// 99999999999 does not fit an int and has to be refused, not wrapped round. The hint for a bad
// address shows only for text that is not an address; an empty field just keeps the button off.
TEST_F(Second, SubmitIsEnabledOnlyForANameAValidEmailAnAgeFrom1To120AndConsent) {
    struct Case {
        const char* name;
        const char* email;
        const char* age;
        bool consent;
        bool enabled;
        bool invalidShown;
    };
    const Case cases[] = {
        {"Ann", "ann@example.com", "34", true, true, false},
        {"Ann", "ann@example.com", "1", true, true, false},
        {"Ann", "ann@example.com", "120", true, true, false},
        {"Ann", "ann@example.com", "34", false, false, false},
        {"", "ann@example.com", "34", true, false, false},
        {"Ann", "ann@example.com", "", true, false, false},
        {"Ann", "ann@example.com", "0", true, false, false},
        {"Ann", "ann@example.com", "121", true, false, false},
        {"Ann", "ann@example.com", "007", true, true, false},
        {"Ann", "ann@example.com", "-5", true, false, false},
        {"Ann", "ann@example.com", "\xd9\xa3", true, false, false},  // an Arabic-Indic digit
        {"Ann", "ann@example.com", "99999999999", true, false, false},
        {"Ann", "not-an-email", "34", true, false, true},
        {"Ann", "", "34", true, false, false},
        {"Ann", "ann@example.org", "34", true, true, false},  // a new text after refused ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " | " + c.email + " | " + c.age);
        consent->isGDRPSelected = c.consent;
        // Hidden again before each row, so a hint seen afterwards comes from this row's text.
        r.invalidTxt->setActive(false);
        fill(c.name, c.email, c.age);
        EXPECT_EQ(submitEnabled(), c.enabled);
        EXPECT_EQ(r.invalidTxt->activeSelf(), c.invalidShown);
    }
}

// The first press builds the record, publishes it and closes the form. From then on the manager's
// pressed flag holds the button off, though the fields are still filled in correctly.
TEST_F(Second, SubmitHandsTheRecordToTheQuizStageOnceAndAShownScreenAllowsANewOne) {
    consent->isGDRPSelected = true;
    splash->SelectMode("GameMode");
    fill("Ann", "ann@example.com", "34");
    ASSERT_TRUE(submitEnabled());
    r.submitBtn->press();
    EXPECT_TRUE(buttons->isPlaying());
    ASSERT_EQ(watcher->users.size(), 1u);
    const User& u = *watcher->users[0];
    EXPECT_EQ(u.username, "Ann");
    EXPECT_EQ(u.userEmail, "ann@example.com");
    EXPECT_EQ(u.userAge, 34);
    // Not typed by the player: the record begins with one round, no internal name and a score of
    // 0.
    EXPECT_EQ(u.totalRounds, 1);
    EXPECT_EQ(u.userInternalName, "");
    EXPECT_EQ(u.quizScore, 0);
    // The same object, so the manager and the quiz stage share one record.
    EXPECT_EQ(watcher->users[0], mngr().user);
    EXPECT_FALSE(r.registrationCanvas->activeSelf());
    EXPECT_FALSE(r.registrationView->activeSelf());
    // The fixed step checks the fields again and must not turn the button back on.
    app.step(0.02);
    EXPECT_FALSE(submitEnabled()) << "one submit per registration";
    r.submitBtn->press();
    EXPECT_EQ(watcher->users.size(), 1u);

    // The screen shown again (a second game) takes a new registration.
    splash->SelectMode("GameMode");
    app.step(0.02);
    // The canvas had been closed by the submit, so choosing the mode really shows it again and
    // lifts the block; the old texts are still valid.
    EXPECT_TRUE(submitEnabled());
}

// The submit method parses the age itself and does not rely on the button's state. On a bad age it
// logs, publishes nothing and leaves the pressed flag off, so the player can correct the field and
// submit.
TEST_F(Second, ACallThatBypassesTheButtonWithABadAgeBuildsNoRecord) {
    fill("Ann", "ann@example.com", "abc");
    mngr().SubmitRegisterBtnClick();
    EXPECT_TRUE(watcher->users.empty());
    EXPECT_FALSE(mngr().regBtnPressed);
    EXPECT_TRUE(log.contains("the age must be a whole number"));
}

TEST_F(Second, TabMovesTheFocusNameEmailAgeAndAround) {
    auto& input = app.service<qb::Input>();
    splash->SelectMode("GameMode");
    r.nameInput->activate();
    app.step(0.02);
    // Starts after the name field, which has the focus already; the last entry is the step from
    // age round to name.
    const qb::InputField* expected[] = {r.emailInput.get(), r.ageInput.get(), r.nameInput.get()};
    for (const auto* next : expected) {
        input.tapKey(qb::Key::Tab);
        app.step(0.02);
        EXPECT_TRUE(next->isFocused());
    }
}

// The success message acts only on a bool: false is logged and leaves the form up, true swaps the
// form for the waiting view. The later approval carries no record, so the one held by the manager
// is published.
TEST_F(Second, ApprovalMessagesShowTheWaitingViewAndHandOverTheHeldRecord) {
    consent->isGDRPSelected = true;
    splash->SelectMode("GameMode");
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::REGSTRATN_SUCCESS, RXPayload(std::make_shared<std::string>("yes"))));
    EXPECT_TRUE(r.registrationView->activeSelf()) << "another payload is ignored";
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::REGSTRATN_SUCCESS, RXPayload(std::make_shared<bool>(false))));
    EXPECT_TRUE(log.contains("User Can't Register"));
    EXPECT_TRUE(r.registrationView->activeSelf());
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::REGSTRATN_SUCCESS, RXPayload(std::make_shared<bool>(true))));
    EXPECT_TRUE(log.contains("User Registered"));
    EXPECT_TRUE(log.contains("Waiting for Approval from SERVER"));
    EXPECT_FALSE(r.registrationView->activeSelf());
    EXPECT_TRUE(r.waitingApprovalView->activeSelf());

    // Set by hand, because this test never submits the form.
    mngr().user = std::make_shared<User>("Ann", "ann@example.com", 34);
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::APPROVAL_GRANTED_TO_START_PLAYING));
    ASSERT_EQ(watcher->users.size(), 1u);
    EXPECT_EQ(watcher->users[0], mngr().user);
    EXPECT_FALSE(r.registrationCanvas->activeSelf());
    EXPECT_FALSE(r.waitingApprovalView->activeSelf());
}

// The manager survives with its record and pressed flag, while the screens are built anew. It has
// to take over the new references, or it would go on driving objects that are gone.
TEST_F(Second, AfterAReloadTheKeptManagerDrivesTheNewScreensAndKeepsItsRecord) {
    consent->isGDRPSelected = true;
    splash->SelectMode("GameMode");
    fill("Ann", "ann@example.com", "34");
    r.submitBtn->press();
    RegistrationMngr* first = &mngr();
    // A copy of the handle; it turns false once the old canvas is destroyed.
    const auto oldCanvas = r.registrationCanvas;
    app.reloadScene();
    app.step(0.02);
    EXPECT_EQ(&mngr(), first);
    EXPECT_FALSE(oldCanvas);
    EXPECT_TRUE(mngr().regBtnPressed);
    EXPECT_EQ(mngr().user->username, "Ann");
    EXPECT_TRUE(mngr().scene.registrationCanvas.is(r.registrationCanvas.get()));
    // Showing the new screen clears the flag left from Ann's submit, without which Bo's form would
    // stay blocked.
    splash->SelectMode("GameMode");
    EXPECT_TRUE(r.registrationCanvas->activeSelf());
    EXPECT_TRUE(r.registrationView->activeSelf());
    // The consent object is a new one as well, so the choice has to be made again.
    consent->isGDRPSelected = true;
    fill("Bo", "bo@example.com", "40");
    EXPECT_TRUE(submitEnabled());
    r.submitBtn->press();
    ASSERT_EQ(watcher->users.size(), 1u);  // the new scene's watcher
    EXPECT_EQ(watcher->users[0]->username, "Bo");
}

// Leading zeros are fine up to three characters: "042" gives 42, but "0034" is refused for its
// length although its value is in range. Signs, points and spaces are refused too.
TEST(SecondModeAge, DigitsOnlyFrom1To120) {
    struct Case {
        const char* text;
        std::optional<int> age;
    };
    const Case cases[] = {{"1", 1},          {"120", 120},           {"042", 42},           {"0", std::nullopt},
                          {"121", std::nullopt}, {"", std::nullopt},   {"+4", std::nullopt},  {"4.0", std::nullopt},
                          {"1000", std::nullopt}, {"3 4", std::nullopt}, {"-5", std::nullopt}, {"0034", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(RegistrationMngr::ParseAge(c.text), c.age) << c.text;
}

}  // namespace
