// Several peers with the game's scene on the loopback room service: rooms found and numbered,
// the player list and the start buttons, the start of the match, the progress exchange, the
// master hand-over, the countdown sync and the refusals of senders that may not send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/User.h"
#include "lobby/ClientManager.h"
#include "lobby/LobbyManager.h"
#include "lobby/ServerManager.h"
#include "lobby/Timer.h"
#include "match/Globals.h"
#include "match/MessageBus.h"
#include "match/QuizMngr.h"
#include "platform/realtime/NetView.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/lobby/LobbyPeers.h"

namespace lobbytest {
namespace {

using ::testing::ElementsAre;

// What the room client reports to one peer, in order.
struct Recorder : qb::RoomListener {
    // One list for all callbacks, so a test can check the order between different kinds of event;
    // clearing it starts the record of a new phase.
    std::vector<std::string> events;
    void onReady() override { events.push_back("ready"); }
    void onRoomCreated() override { events.push_back("created"); }
    void onRoomEntered() override { events.push_back("entered"); }
    void onRoomExited() override { events.push_back("exited"); }
    void onLobbyEntered() override { events.push_back("lobby"); }
    void onRoomEntryFailed(int, const std::string&) override { events.push_back("failed"); }
};

std::string mail(const std::string& name) { return name + "@example.org"; }

// False if the form is refused or the room is not entered before the wait gives up; a refused form
// skips the wait.
bool signUpAndEnter(Peers& s, Peer& p, const std::string& name) {
    return s.signUp(p, name, mail(name), "North") && s.runUntil([&] { return p.client->inRoom(); });
}

// All connect; the first signs up and opens a room, the second sees it listed and joins it.
bool openAndJoin(Peers& s, Peer& first, const std::string& firstName, Peer& second, const std::string& secondName) {
    // The steps stop at the first that fails. The second peer signs up only once its own list
    // shows a room, so that it has one to join.
    return s.connectAll() && signUpAndEnter(s, first, firstName) &&
           s.runUntil([&] { return !second.lobby.lobby->currentRoomsList.empty(); }) && signUpAndEnter(s, second, secondName);
}

// The names on a peer's player list, in row order.
std::vector<std::string> listed(const Peer& p) {
    // A row without a first child, or whose first child has no label, is left out, so the result
    // can be shorter than the number of rows.
    std::vector<std::string> out;
    for (auto* row : p.lobby.lobby->playerNamesGridObj->children())
        if (auto* first = row->child(0))
            if (auto* l = first->get<qb::Label>()) out.push_back(l->text());
    return out;
}

// A client of the service without the game, making rooms of its own (other players, other games).
qb::RoomClient& roomMaker(Peers& s, const std::string& name) {
    // Only starts the connection. The client is not ready on return, which is why makeRoom waits
    // before it creates anything.
    auto& app = s.sim.addApp(name);
    auto& c = app.service<qb::RoomClient>();
    qb::AppSettings a;
    a.appId = "quizbingo-test";
    c.connect(a);
    return c;
}

// Returns true only once the client is inside its new room. The default campaign 11 is the id the
// next-but-one test gives to "Alpha"; 12 is passed for rooms of another campaign.
bool makeRoom(Peers& s, qb::RoomClient& c, const std::string& name, int maxPlayers, bool open, bool visible,
              int campaign = 11) {
    if (!s.runUntil([&] { return c.isReady(); })) return false;
    qb::RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.open = open;
    o.visible = visible;
    // The value is widened explicitly to the 64-bit integer type that the property holds.
    o.customProperties = {{"campaign", static_cast<std::int64_t>(campaign)}};
    o.lobbyProperties = {"campaign"};
    return c.createRoom(name, o) && s.runUntil([&] { return c.inRoom(); });
}

TEST(LobbySim, FirstPlayerCreatesRoomOneAndTheSecondJoinsIt) {
    Peers s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    Recorder rec;
    // Added before connectAll, otherwise the first "ready" would be missed.
    a.client->addListener(rec);
    ASSERT_TRUE(s.connectAll());
    ASSERT_TRUE(signUpAndEnter(s, a, "Ann"));
    EXPECT_EQ(a.client->room()->name(), "G_Alpha_1");
    EXPECT_EQ(a.lobby.lobby->m_CreatedRoomName, "G_Alpha_1");
    EXPECT_THAT(rec.events, ElementsAre("ready", "lobby", "created", "entered"));
    // A listed room alone is not enough: the wait also needs its campaign property. The empty
    // check comes first because index 0 does not exist in an empty list.
    ASSERT_TRUE(s.runUntil([&] { return !b.lobby.lobby->currentRoomsList.empty() &&
                                        b.lobby.lobby->currentRoomsList[0].properties.count("campaign"); }));
    ASSERT_TRUE(signUpAndEnter(s, b, "Bo"));
    EXPECT_EQ(b.client->room()->name(), "G_Alpha_1");
    // rfind with start position 0 can match only at the very front, so this is a prefix test; what
    // follows the last underscore is left open.
    EXPECT_EQ(b.lobby.lobby->CreatedRoomNameForVoice().rfind("G_Alpha_1_", 0), 0u);

    // After leaving for the form: left, connected again, the lobby rejoined; the form is back.
    rec.events.clear();
    a.app->callInto([&] { a.lobby.lobby->LeaveRoomAndLobby_RedirectToRegistration(); });
    // The wait ends in the lobby and not at the exit, so the events of the whole way back are in
    // the record.
    ASSERT_TRUE(s.runUntil([&] { return a.client->inLobby(); }));
    EXPECT_THAT(rec.events, ElementsAre("exited", "ready", "lobby"));
    EXPECT_TRUE(a.lobby.lobby->regInputFieldHolder->activeSelf());
    EXPECT_FALSE(a.lobby.lobby->playersListScreen->activeSelf());
    EXPECT_FALSE(a.lobby.lobby->regBtnPressed);
}

// The highest number listed is 4, on a room of another campaign, and the new room gets 4 + 1 = 5.
// Numbers are therefore taken across campaigns, while joining is not.
TEST(LobbySim, RoomsThatCannotBeJoinedAreSkippedAndTheNewRoomTakesTheNextNumber) {
    Peers s;
    Peer& a = s.add("Ann");
    auto& full1 = roomMaker(s, "X1");
    auto& full2 = roomMaker(s, "X2");
    auto& closed = roomMaker(s, "X3");
    auto& hidden = roomMaker(s, "X4");
    auto& other = roomMaker(s, "X5");
    // The hidden room is open and has space, but it never reaches the list, so it can be neither
    // joined nor counted.
    ASSERT_TRUE(makeRoom(s, hidden, "G_Alpha_1", 10, true, false));
    ASSERT_TRUE(makeRoom(s, full1, "G_Alpha_2", 2, true, true));
    // The second client fills the room to its maximum of 2.
    ASSERT_TRUE(full2.joinRoom("G_Alpha_2") && s.runUntil([&] { return full2.inRoom(); }));
    ASSERT_TRUE(makeRoom(s, closed, "G_Alpha_3", 10, false, true));
    // Another campaign whose name contains ours, and a room of another game with a bigger number.
    ASSERT_TRUE(makeRoom(s, other, "G_Alpha2_4", 10, true, true, 12));
    ASSERT_TRUE(s.connectAll());
    // Three of the four rooms are listed: the full one, the closed one and the other campaign's.
    // Signing up with a shorter list could give a lower number.
    ASSERT_TRUE(s.runUntil([&] { return a.lobby.lobby->currentRoomsList.size() == 3; }));
    ASSERT_TRUE(signUpAndEnter(s, a, "Ann"));
    EXPECT_EQ(a.client->room()->name(), "G_Alpha_5");
    // One player proves that the room is a new one and not one of those made above.
    EXPECT_EQ(a.client->room()->playerCount(), 1);
}

// "G_Alpha2_1" begins with "G_Alpha" but belongs to campaign 12, so it is not joined, yet its 1
// leads to room 2. The second name has no number at its end and adds nothing.
TEST(LobbySim, ARoomOfALongerCampaignNameIsNotJoinedAndOddNamesDoNotBreakTheNumbering) {
    Peers s;
    PeerOptions alpha;
    alpha.campaign = "Alpha";
    alpha.campaignId = 11;
    Peer& a = s.add("Ann", alpha);
    auto& other = roomMaker(s, "X1");
    auto& odd = roomMaker(s, "X2");
    ASSERT_TRUE(makeRoom(s, other, "G_Alpha2_1", 10, true, true, 12));
    ASSERT_TRUE(makeRoom(s, odd, "lobby_of_someone_else", 10, true, true, 12));
    ASSERT_TRUE(s.connectAll());
    ASSERT_TRUE(s.runUntil([&] { return a.lobby.lobby->currentRoomsList.size() == 2; }));
    ASSERT_TRUE(signUpAndEnter(s, a, "Ann"));
    EXPECT_EQ(a.client->room()->name(), "G_Alpha_2");
}

TEST(LobbySim, AMaximumOutsideOneTo255IsRefusedAtTheStartAndTheFormComesBack) {
    // The two values just outside the range, each tried with a fresh set of peers so that nothing
    // carries over.
    for (int max : {0, 256}) {
        PeerOptions o;
        o.maxPlayers = max;
        Peers s;
        Peer& a = s.add("Ann", o);
        ASSERT_TRUE(s.connectAll());
        ASSERT_TRUE(s.signUp(a, "Ann", mail("Ann"), "North"));
        // A fixed number of frames, since the point is that no room is entered and there is no
        // event to wait for.
        s.frames(5);
        EXPECT_FALSE(a.client->inRoom());
        EXPECT_TRUE(a.lobby.lobby->errorRoomJoiningMsg->activeSelf());
        // The error message is up before this run and has to be gone after it, with the form
        // usable again for another try.
        s.sim.run(2.1);
        EXPECT_FALSE(a.lobby.lobby->errorRoomJoiningMsg->activeSelf());
        EXPECT_FALSE(a.lobby.lobby->regBtnPressed);
        EXPECT_TRUE(a.lobby.submit->interactable());
    }
}

TEST(LobbySim, PlayerListAndStartButtonsFollowJoinsLeavesAndTheMasterWithinTwoSeconds) {
    Peers s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    Peer& c = s.add("Cy");
    // The nickname is the name, an underscore and the user id. A name with its own underscore
    // shows that only the last part is cut off for the list.
    ASSERT_TRUE(openAndJoin(s, a, "Ann_Marie", b, "Bo"));
    // Waiting for a player count of 2 makes sure Cy's list already reflects Bo's join.
    ASSERT_TRUE(s.runUntil([&] { return c.lobby.lobby->currentRoomsList.size() == 1 &&
                                        c.lobby.lobby->currentRoomsList[0].playerCount == 2; }));
    ASSERT_TRUE(signUpAndEnter(s, c, "Cy"));
    // Two seconds is the longest the lists and buttons may lag behind a change, so the checks come
    // after exactly that time.
    s.sim.run(2.0);
    for (Peer* p : {&a, &b, &c}) EXPECT_THAT(listed(*p), ElementsAre("Ann_Marie", "Bo", "Cy"));
    EXPECT_TRUE(a.lobby.startButton->object().activeSelf());
    EXPECT_TRUE(a.lobby.startButton->interactable());
    // For players who are not the master the button is hidden altogether, not just disabled.
    EXPECT_FALSE(b.lobby.startButton->object().activeSelf());
    EXPECT_FALSE(c.lobby.startButton->object().activeSelf());

    // The master leaves: the others' lists shrink and the new master gets the buttons.
    a.app->callInto([&] { a.lobby.lobby->LeaveRoomAndLobby_RedirectToRegistration(); });
    s.sim.run(2.0);
    for (Peer* p : {&b, &c}) EXPECT_THAT(listed(*p), ElementsAre("Bo", "Cy"));
    // Bo takes over as the next in join order; Cy stays without buttons.
    EXPECT_TRUE(b.lobby.startButton->object().activeSelf());
    EXPECT_FALSE(c.lobby.startButton->object().activeSelf());
}

TEST(LobbySim, TheMastersStartLoadsTheMatchOnceOnEveryPeerAndClosesTheRoom) {
    Peers s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    ASSERT_TRUE(openAndJoin(s, a, "Ann", b, "Bo"));

    // A forged load from a player that is not the master changes nothing anywhere.
    b.app->callInto([&] { b.lobby.server->clientRpcView->rpc("LoadGameData", qb::RpcTarget::All); });
    s.frames(10);
    for (Peer* p : {&a, &b}) {
        EXPECT_FALSE(p->lobby.clientManager->m_IsGameStarted);
        EXPECT_FALSE(p->match.globals->isGameStarted);
        EXPECT_TRUE(p->log->contains("LoadGameData from Bo_" + b.client->userId() + " (player 2) refused"));
    }

    s.sim.run(2.0);  // the master's start button shows
    a.app->callInto([&] { a.lobby.startButton->press(); });
    // The text after << is built only if the wait fails; it then prints the whole log of the
    // master.
    ASSERT_TRUE(s.runUntil([&] { return a.match.globals->isGameStarted && b.match.globals->isGameStarted; }))
        << [&] { std::string o; for (auto& l : a.log->lines()) o += l.text + "\n"; return o; }();
    // More frames after the start, so that a load arriving twice would show up in the counts
    // below.
    s.frames(20);
    for (Peer* p : {&a, &b}) {
        EXPECT_EQ(p->lobby.clientManager->gameLoads, 1);
        EXPECT_TRUE(p->lobby.clientManager->m_IsGameStarted);
        EXPECT_FALSE(p->lobby.registrationCanvas->activeSelf());
    }
    EXPECT_FALSE(a.lobby.startButton->interactable()) << "a started room's start stays off";
    EXPECT_EQ(a.lobby.server->loadsSent, 1);
    EXPECT_FALSE(a.client->room()->isOpen());
    // A second start (the countdown's question answered late) loads nothing more.
    a.app->callInto([&] { a.lobby.lobby->StartGamePlay(); });
    s.frames(20);
    for (Peer* p : {&a, &b}) EXPECT_EQ(p->lobby.clientManager->gameLoads, 1);
}

TEST(LobbySim, ProgressIsMergedFromThePlayerItNamesClampedAndPrunedAfterALeave) {
    Peers s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    ASSERT_TRUE(openAndJoin(s, a, "Ann", b, "Bo"));
    // Pruning begins at 20 s. Past that time a missing or dropped entry could come from the
    // pruning instead of the merge.
    ASSERT_LT(s.sim.time(), 20) << "the merge before the pruning gate is what this checks first";

    // Hands the record to the peer's own bus, the regular way for progress to leave a client.
    auto publish = [&](Peer& p, std::shared_ptr<User> u) {
        p.app->callInto([&] {
            MessageBus::Publish(*p.app, RXMsg::Create(nullptr, MSG_ID::SEND_USER_PROGRESS_DATA, RXPayload(u)));
        });
    };
    // This points at the record Bo's quiz itself holds, so the figures set below change his real
    // state.
    auto bo = b.match.quiz->userDetailsRef;
    bo->totalScore = 120;
    bo->totalAttemptedQuestions = 3;
    bo->totalCorrectAnswers = 2;
    bo->totalWrongAnswers = 1;
    publish(b, bo);
    publish(a, a.match.quiz->userDetailsRef);
    s.frames(10);
    // An unknown name gives a default record instead of a crash. It is static because a reference
    // to it is returned; the size checks before the calls guard against reading it by mistake.
    auto entry = [](const Peer& p, const std::string& name) -> const User& {
        for (const auto& u : p.lobby.server->AllUsersDataList)
            if (u->username == name) return *u;
        static const User none;
        return none;
    };
    for (Peer* p : {&a, &b}) {
        ASSERT_EQ(p->lobby.server->AllUsersDataList.size(), 2u);
        EXPECT_EQ(entry(*p, "Bo").totalScore, 120);
        EXPECT_EQ(entry(*p, "Ann").userInternalName, a.client->nickName());
    }

    // A record naming another player, and one with impossible figures.
    auto forged = std::make_shared<User>(*a.match.quiz->userDetailsRef);
    forged->totalScore = 9999;
    b.app->callInto([&] {
        // Sent directly from Bo's view and not through the bus, so that the sender is Bo while the
        // record names Ann.
        b.lobby.clientManager->serverRpcView->rpc("ReceiveUserProgressDataFromClient", qb::RpcTarget::All,
                                                  {forged->ToJson()});
    });
    auto wild = std::make_shared<User>(*bo);
    wild->totalScore = -50;
    wild->totalAttemptedQuestions = 500;
    wild->totalCorrectAnswers = -1;
    // This record names its true sender, so it is accepted and clamped: -50 becomes 0, 500 becomes
    // 28 and -1 becomes 0. The refusal count stays at 1 for the forged one alone.
    publish(b, wild);
    s.frames(10);
    for (Peer* p : {&a, &b}) {
        ASSERT_EQ(p->lobby.server->AllUsersDataList.size(), 2u);
        EXPECT_EQ(entry(*p, "Ann").totalScore, 0) << "Ann's record is not Bo's to send";
        EXPECT_EQ(entry(*p, "Bo").totalScore, 0);
        EXPECT_EQ(entry(*p, "Bo").totalAttemptedQuestions, 28);
        EXPECT_EQ(entry(*p, "Bo").totalCorrectAnswers, 0);
        EXPECT_EQ(p->lobby.server->refused, 1);
        EXPECT_TRUE(p->log->contains("refused: it names the player " + a.client->nickName()));
    }

    // Bo leaves after the first pass (at 20 s): Ann's list drops him at the next, at most 10 s later.
    s.sim.run(std::max(0.0, 21 - s.sim.time()));
    b.app->callInto([&] { b.lobby.lobby->LeaveRoomAndLobby_RedirectToRegistration(); });
    const double left = s.sim.time();
    // The limit of 40 s only ends a hopeless wait; the real bound is the next check. For a leave
    // at 21 s, a pass at 30 s would drop Bo after 9 s.
    ASSERT_TRUE(s.runUntil([&] { return a.lobby.server->AllUsersDataList.size() == 1; }, 40));
    EXPECT_LE(s.sim.time(), left + 10.1);
    EXPECT_EQ(a.lobby.server->AllUsersDataList[0]->username, "Ann");
}

TEST(LobbySim, TheMastersFocusLossHandsTheRoleToTheNextPlayer) {
    Peers s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    Peer& c = s.add("Cy");
    ASSERT_TRUE(s.connectAll());
    ASSERT_TRUE(signUpAndEnter(s, a, "Ann"));
    // Bo and Cy join one after the other, which makes Bo the next in line for the role.
    for (Peer* p : {&b, &c}) {
        ASSERT_TRUE(s.runUntil([&] { return !p->lobby.lobby->currentRoomsList.empty(); }));
        ASSERT_TRUE(signUpAndEnter(s, *p, p->app->name()));
    }
    // No frame is run between this count and the check after the focus loss, so any increase was
    // sent from within the focus call itself.
    const auto sentBefore = a.client->packetsSent();
    a.app->callInto([&] { a.app->notifyFocus(false); });
    EXPECT_GT(a.client->packetsSent(), sentBefore) << "the hand-over left at once, not at the frame's end";
    ASSERT_TRUE(s.runUntil([&] { return b.client->isMasterClient(); }, 2));
    EXPECT_FALSE(a.client->isMasterClient());
    s.sim.run(2.0);
    EXPECT_TRUE(b.lobby.startButton->object().activeSelf());
    EXPECT_FALSE(a.lobby.startButton->object().activeSelf());
    // Focus back, or a non-master losing it, hands nothing over.
    a.app->callInto([&] { a.app->notifyFocus(true); });
    // Cy does not hold the role, so losing focus must leave Bo as master.
    c.app->callInto([&] { c.app->notifyFocus(false); });
    s.frames(20);
    EXPECT_TRUE(b.client->isMasterClient());
}

TEST(LobbySim, ALateJoinerGetsTheMastersWholeSecondsAndSoDoesEveryoneElse) {
    Peers s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    Peer& c = s.add("Cy");
    ASSERT_TRUE(openAndJoin(s, a, "Ann", b, "Bo"));
    s.frames(10);
    // The master's countdown stands at 57.8 s when the next player asks.
    a.lobby.timer->StopTimer();
    a.lobby.timer->remaingTime = 57.8f;
    ASSERT_TRUE(s.runUntil([&] { return c.lobby.lobby->currentRoomsList.size() == 1 &&
                                        c.lobby.lobby->currentRoomsList[0].playerCount == 2; }));
    b.lobby.timer->StopTimer();
    // A value far from the master's, so that a 56 on Bo's screen can only come from the restart.
    b.lobby.timer->remaingTime = 33;
    const std::string before = b.lobby.countdownText->text();
    ASSERT_TRUE(signUpAndEnter(s, c, "Cy"));
    // The first count shown is that of a 57 s countdown, on the joiner and on those in the room.
    ASSERT_TRUE(s.runUntil([&] { return !c.lobby.countdownText->text().empty(); }, 1.5));
    // 57.8 is cut to 57 whole seconds. The text shows the whole seconds left, so just after the
    // start, at 56.98 for example, it reads 56.
    EXPECT_EQ(c.lobby.countdownText->text(), "56");
    EXPECT_EQ(b.lobby.countdownText->text(), "56") << "the players already in the room start again too (was "
                                                   << before << ")";
    EXPECT_FLOAT_EQ(a.lobby.timer->remaingTime, 57.8f) << "the master's own countdown is not restarted";
    // Still within the first second of a countdown from 57, which rules out a start from 57.8 or
    // from the full waiting time.
    EXPECT_GT(c.lobby.timer->remaingTime, 56.0f);
    EXPECT_LE(c.lobby.timer->remaingTime, 57.0f);
}

TEST(LobbySim, TheMasterIsAskedWhenTheCountdownEndsAndWaitingLongerRestartsEveryone) {
    PeerOptions o;
    o.waitSeconds = 5;
    Peers s;
    Peer& a = s.add("Ann", o);
    Peer& b = s.add("Bo", o);
    ASSERT_TRUE(openAndJoin(s, a, "Ann", b, "Bo"));
    qb::SceneObject* askA = a.lobby.clientManager->askStartGameGO;
    qb::SceneObject* askB = b.lobby.clientManager->askStartGameGO;
    // Two seconds more than the 5 s countdown, as room for the start and the frames.
    ASSERT_TRUE(s.runUntil([&] { return askA->activeSelf(); }, 7));
    // Runs on so that Bo's countdown has time to end too before his panel is checked.
    s.frames(30);
    EXPECT_FALSE(askB->activeSelf()) << "a player who is not the master is never asked";
    // The countdown rests at 1 and not at 0 while the question is open.
    EXPECT_FLOAT_EQ(a.lobby.timer->remaingTime, 1);

    a.app->callInto([&] { a.lobby.waitMoreButton->press(); });
    EXPECT_FALSE(askA->activeSelf());
    s.frames(10);
    // The new 5 s countdown reads 4 within its first second, on Bo's screen as well, although only
    // Ann pressed the button.
    for (Peer* p : {&a, &b}) EXPECT_EQ(p->lobby.countdownText->text(), "4") << p->app->name();
    ASSERT_TRUE(s.runUntil([&] { return askA->activeSelf(); }, 7));
    a.app->callInto([&] { a.lobby.startNowButton->press(); });
    // Waiting on Bo shows that the start from the question panel reaches the other peers too.
    ASSERT_TRUE(s.runUntil([&] { return b.match.globals->isGameStarted; }));
    EXPECT_FALSE(askA->activeSelf());
}

}  // namespace
}  // namespace lobbytest
