// The splash, the sign-up form's checks and refusals, the stored form and the player it makes.
#include <gtest/gtest.h>

#include "content/GDRPScreenCtrl.h"
#include "content/User.h"
#include "lobby/LobbyManager.h"
#include "match/MessageBus.h"
#include "match/QuizMngr.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "tests/lobby/LobbyPeers.h"

namespace lobbytest {
namespace {

// Notes every CC_ADD_NEW_USER on the bus.
class NewUserWatcher : public qb::Component {
public:
    std::vector<std::shared_ptr<User>> users;

protected:
    // The id is checked before the data is read as a User, since messages of other kinds pass here
    // too. The watcher has to be started before the sign-up, or it misses the message.
    void onStart() override {
        MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) {
            if (m->msgID() == MSG_ID::CC_ADD_NEW_USER) users.push_back(m->data().as<User>());
        });
    }
};

TEST(Splash, GivesWayToTheFormAfterFourSecondsAndOffersTheStoredFormHalfASecondLater) {
    // popupBefore is forced on the popup before the clock runs, and popupAfter is what must be
    // seen once the offer is due. Cases that expect the popup to keep its state come in both a
    // shown and a hidden form.
    struct Case {
        int initial;
        const char* stored;
        bool popupBefore;
        bool menuBusy;
        bool popupAfter;
        const char* why;
    };
    const Case cases[] = {
        {0, R"({"userName":"A"})", true, false, false, "never stored: the popup is hidden"},
        {1, R"({"userName":"A"})", false, false, true, "stored: offered"},
        {1, "", true, false, true, "stored flag but empty form: keeps its visibility (shown)"},
        {1, "", false, false, false, "stored flag but empty form: keeps its visibility (hidden)"},
        {1, R"({"userName":"A"})", false, true, false, "a download or the update menu keeps it hidden"},
    };
    // The splash runs once from the start of the scene, so each case needs peers of its own.
    for (const auto& c : cases) {
        Peers s;
        Peer& p = s.add("Ann");
        auto& prefs = p.app->service<qb::Preferences>();
        prefs.setInt("isInitialData", c.initial);
        prefs.setText("SavedRegFillData", c.stored);
        p.lobby.lobby->updateMenuBusy = [busy = c.menuBusy] { return busy; };
        p.lobby.lobby->registrationDataFillPopup->setActive(c.popupBefore);
        // The steps bracket the two delays: 3.98 s is just before the change at 4 s, 4.04 s just
        // after it, and 4.54 s just after the offer half a second later. The popup must still have
        // its forced state at 4.04 s.
        s.sim.run(3.98);
        EXPECT_TRUE(p.lobby.splashCanvas->activeSelf()) << c.why;
        EXPECT_FALSE(p.lobby.registrationCanvas->activeSelf()) << c.why;
        s.sim.run(0.06);
        EXPECT_FALSE(p.lobby.splashCanvas->activeSelf()) << c.why;
        EXPECT_TRUE(p.lobby.registrationCanvas->activeSelf()) << c.why;
        EXPECT_EQ(p.lobby.lobby->registrationDataFillPopup->activeSelf(), c.popupBefore) << c.why;
        s.sim.run(0.5);
        EXPECT_EQ(p.lobby.lobby->registrationDataFillPopup->activeSelf(), c.popupAfter) << c.why;
    }
}

TEST(SignUpForm, SubmitIsEnabledOnlyForAValidFormWithConsentAndNoPendingSubmit) {
    struct Case {
        const char* name;
        const char* email;
        const char* division;
        bool consent;
        bool enabled;
        bool invalidShown;
    };
    // The cases share one form, so the state of each carries over to the next. Each of the first
    // four changes at most one thing against a valid form; the last two have a refused address,
    // one with no dot in its domain and one with only a digit before the @.
    const Case cases[] = {
        {"Ann", "ann@example.org", "North", true, true, false},
        {"Ann", "ann@example.org", "North", false, false, false},
        {"", "ann@example.org", "North", true, false, false},
        {"Ann", "ann@example.org", "", true, false, false},
        {"Ann", "ann@example", "North", true, false, true},
        {"Ann", "7@example.org", "North", true, false, true},
    };
    Peers s;
    Peer& p = s.add("Ann");
    for (const auto& c : cases) {
        s.fill(p, c.name, c.email, c.division);
        // The toggle is set only when it differs, so a case with the same consent causes no change
        // of its own.
        if (p.lobby.consentToggle->isOn() != c.consent) p.lobby.consentToggle->setIsOn(c.consent);
        // The form is checked as frames run, so the button and the label are read only after two
        // of them.
        s.frames(2);
        EXPECT_EQ(p.lobby.submit->interactable(), c.enabled) << c.name << " " << c.email << " " << c.division;
        EXPECT_EQ(p.lobby.lobby->invalidTxt->activeSelf(), c.invalidShown) << c.email;
    }
    // Clearing an invalid address leaves the label up; a valid one takes it down.
    s.fill(p, "Ann", "bad@", "North");
    s.frames(2);
    EXPECT_TRUE(p.lobby.lobby->invalidTxt->activeSelf());
    s.fill(p, "Ann", "", "North");
    s.frames(2);
    EXPECT_TRUE(p.lobby.lobby->invalidTxt->activeSelf());
    s.fill(p, "Ann", "ann@example.org", "North");
    s.frames(2);
    EXPECT_FALSE(p.lobby.lobby->invalidTxt->activeSelf());
}

TEST(SignUpForm, SubmitStoresTheFormSetsTheNickNameAndBuildsThePlayer) {
    Peers s;
    Peer& p = s.add("Ann");
    // Added before connecting, so that it has started and subscribed by the time the form is sent.
    auto& watcher = p.app->createObject("Watcher").add<NewUserWatcher>();
    // The lambda is called on the spot and gives the whole log and the client's state as the
    // failure text.
    ASSERT_TRUE(s.connectAll()) << [&] { std::string o; for (auto& l : p.log->lines()) o += l.text + "\n"; return o + qb::toString(p.client->state()); }();
    ASSERT_TRUE(s.signUp(p, "Ann_Marie", "ann@example.org", "North"));
    auto& prefs = p.app->service<qb::Preferences>();
    // The form has no age here: it is stored as null, and the player made from it gets 0.
    EXPECT_EQ(prefs.getText("SavedRegFillData"),
              R"({"userName":"Ann_Marie","userEmail":"ann@example.org","userAge":null,"userDivision":"North"})");
    EXPECT_EQ(prefs.getInt("isInitialData"), 1);
    // The nickname is the typed name, an underscore and the user id. The typed name has an
    // underscore of its own, so DisplayName has to take off only the last part: cutting at the
    // first underscore would leave "Ann".
    const std::string nick = "Ann_Marie_" + p.client->userId();
    EXPECT_EQ(p.client->nickName(), nick);
    EXPECT_TRUE(p.lobby.lobby->regBtnPressed);
    s.frames(2);
    EXPECT_FALSE(p.lobby.submit->interactable()) << "a pending submit keeps it disabled";

    auto user = p.match.quiz->userDetailsRef;
    ASSERT_TRUE(user);
    EXPECT_EQ(user->username, "Ann_Marie");
    EXPECT_EQ(user->userInternalName, nick);
    EXPECT_EQ(user->userEmail, "ann@example.org");
    EXPECT_EQ(user->userAge, 0);
    EXPECT_EQ(user->division, "North");
    ASSERT_EQ(watcher.users.size(), 1u);
    // Compares shared pointers: the message on the bus carries the very object the quiz holds, not
    // an equal copy.
    EXPECT_EQ(watcher.users[0], user);
    EXPECT_EQ(LobbyManager::DisplayName(nick), "Ann_Marie");
}

TEST(SignUpForm, OfflineOrMissingContentRefusesTheSubmitAndStoresNothing) {
    {
        PeerOptions o;
        o.reachable = false;
        Peers s;
        Peer& p = s.add("Ann", o);
        // signUp gives true even though the form is refused, so its result says nothing about
        // acceptance; the checks below do.
        ASSERT_TRUE(s.signUp(p, "Ann", "ann@example.org", "North"));
        EXPECT_TRUE(p.lobby.lobby->noInternetPanel->activeSelf());
        EXPECT_TRUE(p.log->contains("Check Your Internet Connection"));
        EXPECT_FALSE(p.app->service<qb::Preferences>().has("SavedRegFillData"));
        EXPECT_FALSE(p.lobby.lobby->regBtnPressed);
        // The refusal comes before the nickname is set, so the client still has none.
        EXPECT_EQ(p.client->nickName(), "");
        p.lobby.lobby->ShowHideInternetConnectionCanvas(false);
        EXPECT_FALSE(p.lobby.lobby->noInternetPanel->activeSelf());
        // Once the panel is hidden, the element two levels below it has a horizontal scale of
        // zero.
        EXPECT_EQ(p.lobby.lobby->noInternetPanel->child(0)->child(0)->transform().localScale.x, 0);
    }
    {
        Peers s;
        Peer& p = s.add("Ann");
        // The hook reports that content is missing, which refuses the submit although the network
        // is reachable.
        p.lobby.lobby->needToCheckAPIData = [] { return true; };
        ASSERT_TRUE(s.signUp(p, "Ann", "ann@example.org", "North"));
        EXPECT_TRUE(p.lobby.lobby->dataMissingAlert->activeSelf());
        EXPECT_TRUE(p.log->contains("Playable Data missing Alert!"));
        // The alert hides itself after 2 s: it is still up at 1.9 s and gone at 2.1 s.
        s.sim.run(1.9);
        EXPECT_TRUE(p.lobby.lobby->dataMissingAlert->activeSelf());
        s.sim.run(0.2);
        EXPECT_FALSE(p.lobby.lobby->dataMissingAlert->activeSelf());
        EXPECT_FALSE(p.app->service<qb::Preferences>().has("SavedRegFillData"));
        EXPECT_FALSE(p.lobby.lobby->regBtnPressed);
        s.frames(2);
        EXPECT_TRUE(p.lobby.submit->interactable()) << "the form is unchanged and may be sent again";
    }
}

// The age is stored as text here and has no field to go to. Accepting has to tick the toggle and
// also set the consent screen's own flag, and it closes the popup.
TEST(SignUpForm, AcceptingTheStoredFormFillsTheFieldsAndTicksTheConsent) {
    Peers s;
    Peer& p = s.add("Ann");
    p.app->service<qb::Preferences>().setText("SavedRegFillData",
                              R"({"userName":"Bo","userEmail":"bo@example.org","userAge":"33","userDivision":"East"})");
    p.app->callInto([&] { p.lobby.lobby->UserRegistrationDataSelectionBtnClick(true); });
    EXPECT_EQ(p.lobby.name->text(), "Bo");
    EXPECT_EQ(p.lobby.email->text(), "bo@example.org");
    EXPECT_EQ(p.lobby.division->text(), "East");
    EXPECT_TRUE(p.lobby.consentToggle->isOn());
    EXPECT_TRUE(p.lobby.consent->isGDRPSelected);
    EXPECT_FALSE(p.lobby.lobby->registrationDataFillPopup->activeSelf());
    // A broken stored form leaves the fields as they are.
    p.app->service<qb::Preferences>().setText("SavedRegFillData", "{broken");
    // The fields still hold the values of the first call, so Bo must remain: a text that fails to
    // parse may not clear or half fill the form.
    p.app->callInto([&] { p.lobby.lobby->UserRegistrationDataSelectionBtnClick(true); });
    EXPECT_EQ(p.lobby.name->text(), "Bo");
}

TEST(SignUpForm, TabStepsNameEmailDivisionAndBackToName) {
    Peers s;
    Peer& p = s.add("Ann");
    s.sim.run(4.6);  // the form is shown
    auto& input = p.app->service<qb::Input>();
    input.tapKey(qb::Key::Tab);
    // One frame for each tap, as the key is handled when a frame runs.
    s.frames(1);
    EXPECT_FALSE(p.lobby.name->isFocused()) << "with nothing focused Tab does nothing";
    p.app->callInto([&] { p.lobby.name->activate(); });
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        input.tapKey(qb::Key::Tab);
        s.frames(1);
        // All three fields are looked at after each tap. Two focused fields at once would make the
        // list longer than four, and none would make it shorter, so the comparison also proves a
        // single focus.
        for (auto* f : {p.lobby.name, p.lobby.email, p.lobby.division})
            if (f->isFocused()) order.push_back(f->object().name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"EmailInput", "DivisionInput", "NameInput", "EmailInput"}));
}

TEST(Lobby, RestartRunsOnceAndADisconnectShowsThePopup) {
    Peers s;
    Peer& p = s.add("Ann");
    ASSERT_TRUE(s.connectAll());
    ASSERT_TRUE(s.signUp(p, "Ann", "ann@example.org", "North"));
    ASSERT_TRUE(s.runUntil([&] { return p.client->inRoom(); }));
    // The second call comes before the reload (which takes the old lobby with it).
    p.app->callInto([&] {
        // Both calls run within one callInto, with no frame between them, so the second one meets
        // the same lobby. The single log line afterwards shows that it did nothing.
        p.lobby.lobby->RestartScene();
        p.lobby.lobby->RestartScene();
    });
    s.frames(5);
    EXPECT_EQ(p.log->count("Trying to leave the room"), 1u);
    EXPECT_FALSE(p.client->inRoom());
    // Looked up again, because the reload replaced the lobby that was found before it.
    auto* fresh = p.app->findComponent<LobbyManager>(true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->quitOnce) << "a new scene's lobby may restart again";

    // The service goes away: the popup, once, and no reconnect.
    auto parts = qb::FindLobbyScene(*p.app);
    s.services.cutOff(*p.app);
    // The loss is noticed only after some time, so the wait may take up to 30 s of simulated time.
    ASSERT_TRUE(s.runUntil([&] { return parts.lobby->disconnectedPopup->activeSelf(); }, 30));
    EXPECT_TRUE(parts.lobby->m_ShowedIfDisconnected);
    EXPECT_TRUE(p.log->contains("OnDisconnected with reason"));
    // Five more seconds give a reconnect the time to happen; the client must still be disconnected
    // after them.
    s.sim.run(5);
    EXPECT_FALSE(p.client->isConnected());
}

}  // namespace
}  // namespace lobbytest
