// The room service with several peers on one simulated clock: callback orders, races, the
// master role and the targets of remote procedures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/realtime/wire/Protocol.h"
#include "tests/sim/realtime/SimPeers.h"

namespace qb::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The second connect is tried in two states, while the first is still under way and after it is
// done. Both times it must return false and leave no callback behind.
TEST(RoomSim, ConnectGivesUniqueUserIdsAndASecondConnectChangesNothing) {
    SimRoom s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    ASSERT_TRUE(a.client->connect(s.settings));
    EXPECT_FALSE(a.client->connect(s.settings)) << "refused while connecting";
    s.connectAll();
    EXPECT_FALSE(a.client->connect(s.settings)) << "refused while connected";
    s.frames();
    // A single "ready" shows that the refused calls did not start a second connection.
    EXPECT_THAT(a.rec->events, ElementsAre("ready"));
    EXPECT_TRUE(a.client->isReady());
    EXPECT_FALSE(a.client->userId().empty());
    EXPECT_NE(a.client->userId(), b.client->userId());
    // Nick names are built as name, underscore, user id. With no underscore in the id, the last
    // one in a nick name always marks where the id begins.
    for (Peer* p : {&a, &b}) EXPECT_EQ(p->client->userId().find('_'), std::string::npos);
}

// The network is handed to Apps as they appear: every App added, after any number of steps and
// removals, must reach the service (one left without it could never connect).
TEST(RoomSim, AppsAddedBetweenStepsAllReachTheService) {
    SimRoom s;
    s.add("Ann");
    s.add("Bo");
    s.connectAll();
    // Ann and Bo are connected and the clock has already run, so Cy is an App the simulation did
    // not have at its first steps.
    s.add("Cy");
    s.frames(1);
    s.add("Dee");
    s.add("Eve");
    // The App is reached through the peer, so it is removed before the peer is erased. Index 1 is
    // Bo, which puts the gap in the middle of the list.
    s.sim.removeApp(*s.peers[1]->app);
    s.peers.erase(s.peers.begin() + 1);
    s.frames(1);
    s.sim.removeApp(*s.peers.back()->app);
    s.peers.pop_back();
    // Eve went and Fay comes with no step in between, so the number of Apps is four again, just as
    // at the last step. Noticing new Apps by their count alone would miss her.
    s.add("Fay");
    s.connectAll();
    std::set<std::string> ids;
    for (auto& p : s.peers) ids.insert(p->client->userId());
    // The set merges equal ids, so a size of four means four different ones.
    EXPECT_EQ(ids.size(), 4u) << "Ann, Cy, Dee and Fay each have a session of their own";
}

TEST(RoomSim, CreatorHearsCreatedBeforeEnteredAndLeaveReturnsToReady) {
    SimRoom s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    s.connectAll();
    // Drops the "ready" events of connecting, so the lists below begin with the join.
    for (auto& p : s.peers) p->rec->clear();

    RoomOptions o;
    o.maxPlayers = 4;
    // True means only that the request was taken; the outcome comes in later frames, hence the
    // wait for inRoom.
    ASSERT_TRUE(a.client->joinOrCreateRoom("quiz_Alpha_1", o));
    ASSERT_TRUE(s.runUntil([&] { return a.client->inRoom(); }));
    ASSERT_TRUE(b.client->joinRoom("quiz_Alpha_1"));
    ASSERT_TRUE(s.runUntil([&] { return b.client->inRoom(); }));
    s.frames();
    EXPECT_THAT(a.rec->events, ElementsAre("created", "entered", "arrived:Bo"));
    // A newcomer gets no "arrived" for those already inside; Bo finds Ann in the player list
    // instead.
    EXPECT_THAT(b.rec->events, ElementsAre("entered"));

    // Players in join order with their flags, alike on both sides.
    for (Peer* p : {&a, &b}) {
        const Room* room = p->client->room();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->name(), "quiz_Alpha_1");
        ASSERT_EQ(room->playerCount(), 2);
        EXPECT_EQ(room->players()[0].nickName, "Ann");
        EXPECT_EQ(room->players()[1].nickName, "Bo");
        EXPECT_TRUE(room->players()[0].isMaster);
        EXPECT_FALSE(room->players()[1].isMaster);
        EXPECT_EQ(room->local()->nickName, p->name());
        EXPECT_TRUE(room->local()->isLocal);
        EXPECT_EQ(room->players()[1].userId, b.client->userId());
    }

    a.rec->clear();
    b.rec->clear();
    ASSERT_TRUE(b.client->leaveRoom());
    // Leaving has two stages. The client is out of the room at once but ready only after the
    // exchange with the service, and in between it accepts no join.
    EXPECT_FALSE(b.client->inRoom()) << "false at once";
    EXPECT_FALSE(b.client->joinRoom("quiz_Alpha_1")) << "no join while the leave is under way";
    ASSERT_TRUE(s.runUntil([&] { return b.client->isReady(); }));
    s.frames();
    // The "ready" after "exited" is the sign that another room may be entered.
    EXPECT_THAT(b.rec->events, ElementsAre("exited", "ready"));
    EXPECT_THAT(a.rec->events, ElementsAre("departed:Bo"));
    EXPECT_EQ(a.client->room()->playerCount(), 1);
}

TEST(RoomSim, TwoJoinOrCreatesOfOneNameInOneFrameShareOneRoom) {
    SimRoom s;
    Peer& a = s.add("Ann");
    Peer& b = s.add("Bo");
    Peer& c = s.add("Cy");
    s.connectAll();
    for (auto& p : s.peers) p->rec->clear();
    RoomOptions o;
    o.maxPlayers = 10;
    // No step runs between the two requests, so neither client can know of the other's room when
    // it asks. One request must make the room and the other must end up in it.
    ASSERT_TRUE(b.client->joinOrCreateRoom("race", o));
    ASSERT_TRUE(c.client->joinOrCreateRoom("race", o));
    ASSERT_TRUE(s.runUntil([&] { return b.client->inRoom() && c.client->inRoom(); }));
    s.frames();
    EXPECT_EQ(s.services.server().roomCount(), 1u);
    EXPECT_EQ(b.client->room()->playerCount(), 2);
    EXPECT_EQ(c.client->room()->playerCount(), 2);
    // Each comparison adds 0 or 1, so the sum counts the creators without fixing which of the two
    // wins.
    int created = 0;
    for (Peer* p : {&b, &c})
        for (auto& e : p->rec->events) created += e == "created";
    EXPECT_EQ(created, 1);
    // Ann is connected but asked for nothing, so the race of the others must not reach her.
    EXPECT_THAT(a.rec->events, IsEmpty());
}

TEST(RoomSim, RefusedJoinsArriveAsEntryFailedWithTheirCode) {
    // One way to be refused: setUp brings the owner's room "r" into the needed state, request asks
    // as the joiner, and code is the error that must come back.
    struct Case {
        const char* what;
        std::function<void(SimRoom&, Peer& owner)> setUp;
        std::function<bool(Peer& joiner)> request;
        wire::JoinError code;
    };
    // The limit of two is what makes "r" full once Owner and Second are in. Some of the functions
    // below capture this object by reference, so it has to outlive the table.
    RoomOptions two;
    two.maxPlayers = 2;
    const std::vector<Case> cases = {
        {"full room", [&](SimRoom& s, Peer& owner) {
             // Second is added after the other peers were connected, so it needs a connect and a
             // wait of its own before it can join.
             Peer& second = s.add("Second");
             s.connect(second);
             ASSERT_TRUE(s.runUntil([&] { return second.client->isReady(); }));
             ASSERT_TRUE(second.client->joinRoom("r"));
             ASSERT_TRUE(s.runUntil([&] { return second.client->inRoom(); }));
             (void)owner;
         },
         [&](Peer& j) { return j.client->joinOrCreateRoom("r", two); }, wire::JoinError::RoomFull},
        {"closed room", [](SimRoom& s, Peer& owner) {
             owner.client->setRoomOpen(false);
             s.frames();
         },
         [](Peer& j) { return j.client->joinRoom("r"); }, wire::JoinError::RoomClosed},
        {"no such room", [](SimRoom&, Peer&) {}, [](Peer& j) { return j.client->joinRoom("elsewhere"); }, wire::JoinError::RoomNotFound},
        {"create of an existing room", [](SimRoom&, Peer&) {}, [&](Peer& j) { return j.client->createRoom("r", two); },
         wire::JoinError::RoomExists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh simulation per case, so a full or closed room cannot influence the next one.
        SimRoom s;
        Peer& owner = s.add("Owner");
        Peer& joiner = s.add("Joiner");
        s.connectAll();
        ASSERT_TRUE(owner.client->createRoom("r", two));
        ASSERT_TRUE(s.runUntil([&] { return owner.client->inRoom(); }));
        c.setUp(s, owner);
        joiner.rec->clear();
        // The client takes the request and returns true; the refusal comes later from the service,
        // as a callback.
        ASSERT_TRUE(c.request(joiner));
        ASSERT_TRUE(s.runUntil([&] { return joiner.client->isReady(); }));
        s.frames();
        // Unlike leaving a room, a failed join gives no further "ready" event, although isReady is
        // true again.
        EXPECT_THAT(joiner.rec->events, ElementsAre("failed:" + std::to_string(static_cast<int>(c.code))));
        EXPECT_FALSE(joiner.client->inRoom());
        // A failed join leaves the client free to try again.
        EXPECT_TRUE(joiner.client->joinOrCreateRoom("another", two));
    }
}

TEST(RoomSim, MasterGoesToTheNextInJoinOrderWhenTheMasterLeavesOrDrops) {
    enum class Way { Leaves, CutOff, Vanishes };
    for (Way way : {Way::Leaves, Way::CutOff, Way::Vanishes}) {
        SCOPED_TRACE(static_cast<int>(way));
        SimRoom s;
        for (const char* n : {"P1", "P2", "P3", "P4"}) s.add(n);
        s.connectAll();
        s.gather("room");
        Peer& first = *s.peers[0];
        // Read on P4, the last to join, so the master is known across the whole room before it
        // changes.
        ASSERT_EQ(s.masterOn(*s.peers[3]), "P1");
        for (auto& p : s.peers) p->rec->clear();

        switch (way) {
            case Way::Leaves: first.client->leaveRoom(); break;
            case Way::CutOff: s.services.cutOff(*first.app); break;
            // The App and its peer are both gone after this, so the reference "first" must not be
            // used below the switch.
            case Way::Vanishes:
                s.sim.removeApp(*first.app);
                s.peers.erase(s.peers.begin());
                break;
        }
        // Filters by name on every call instead of by index: P1 is still in the list after leaving
        // or being cut off, but not after vanishing.
        auto rest = [&] {
            std::vector<Peer*> out;
            for (auto& p : s.peers)
                if (p->name() != "P1") out.push_back(p.get());
            return out;
        };
        ASSERT_TRUE(s.runUntil([&] {
            for (Peer* p : rest())
                if (s.masterOn(*p) != "P2") return false;
            return true;
        }, 60));
        for (Peer* p : rest()) {
            EXPECT_EQ(p->client->room()->playerCount(), 3);
            // All three ways look alike to those who stay: first the departure, then the new
            // master, once each.
            EXPECT_THAT(p->rec->events, ElementsAre("departed:P1", "master:P2"));
            EXPECT_EQ(p->client->isMasterClient(), p->name() == "P2");
        }
    }
}

TEST(RoomSim, MasterHandsTheRoleOverOnRequestOnly) {
    SimRoom s;
    for (const char* n : {"P1", "P2", "P3"}) s.add(n);
    s.connectAll();
    s.gather("room");
    Peer& p1 = *s.peers[0];
    Peer& p2 = *s.peers[1];
    // next takes an actor number and returns the player after it in join order, so for P1 it gives
    // P2.
    const Player* next = p1.client->room()->next(p1.client->localPlayer()->actorNumber);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->nickName, "P2");
    // P2 even names itself here, and the client still refuses because it is not the master.
    EXPECT_FALSE(p2.client->setMasterClient(*p2.client->localPlayer())) << "only the master hands over";
    ASSERT_TRUE(p1.client->setMasterClient(*next));
    // The change has to travel, so the test waits until all three peers name the same master.
    ASSERT_TRUE(s.runUntil([&] {
        for (auto& p : s.peers)
            if (s.masterOn(*p) != "P2") return false;
        return true;
    }));
    EXPECT_TRUE(p2.client->isMasterClient());
    EXPECT_FALSE(p1.client->isMasterClient());

    // The role passes on from wherever it is in join order: P2 leaving makes P3 master, not P1.
    ASSERT_TRUE(p2.client->leaveRoom());
    ASSERT_TRUE(s.runUntil([&] { return s.masterOn(p1) == "P3" && s.masterOn(*s.peers[2]) == "P3"; }));
    EXPECT_TRUE(s.peers[2]->client->isMasterClient());
}

// What each peer received: method -> list of sender nick names.
struct Calls {
    std::map<std::string, std::vector<std::string>> byMethod;
};

// Handlers of one name run in the order they were bound; a dropped one is not called, and one
// bound by a handler during a call runs from the next call on (the client copies them first).
TEST(RoomSim, HandlersOfOneNameRunInBindOrderAndChangesDuringACallCountFromTheNext) {
    SimRoom s;
    for (const char* n : {"P1", "P2"}) s.add(n);
    s.connectAll();
    s.gather("room");
    // P2 is the receiver throughout. P1 calls with the target Others, so only handlers bound on
    // this client can add to seen.
    RoomClient& to = *s.peers[1]->client;
    std::vector<std::string> seen;
    std::vector<Connection> keep;
    // The label is captured by value because the handler outlives this call; the list is shared by
    // reference, so entries from different handlers keep their relative order.
    auto record = [&](std::string who) { return [&seen, who](const RpcCall& c) { seen.push_back(who + ":" + std::to_string(*c.intArg(0))); }; };
    // Bound before the other two, so if disconnecting failed, "dropped:7" would be the first
    // entry.
    Connection dropped = to.bind(1, "twice", record("dropped"));
    keep.push_back(to.bind(1, "twice", record("a")));
    keep.push_back(to.bind(1, "twice", record("b")));
    dropped.disconnect();
    bool grown = false;
    Connection droppedOnce = to.bind(1, "once", record("dropped"));
    keep.push_back(to.bind(1, "once", [&](const RpcCall& c) {
        seen.push_back("once:" + std::to_string(*c.intArg(0)));
        // Without this flag the second "once" call would bind another twenty handlers.
        if (!grown) {
            grown = true;
            // The handler list grows by twenty while one of its own handlers is running. Running
            // from a copy keeps that handler valid and keeps the new ones out of this round.
            for (int i = 0; i < 20; ++i) keep.push_back(to.bind(1, "once", record("late" + std::to_string(i))));
        }
    }));
    droppedOnce.disconnect();
    // The only handler of this name is gone again, so the call to "none" must pass without effect
    // and without disturbing the calls after it.
    Connection gone = to.bind(1, "none", record("none"));
    gone.disconnect();
    for (const char* m : {"twice", "once", "none", "once"}) ASSERT_TRUE(s.peers[0]->client->call(1, m, RpcTarget::Others, {7}));
    s.frames(10);
    // Traced through: "twice" gives a and b, the first "once" gives one entry, "none" gives
    // nothing, and the second "once" gives its entry followed by the twenty late handlers, 24
    // entries in all.
    std::vector<std::string> expected = {"a:7", "b:7", "once:7", "once:7"};
    for (int i = 0; i < 20; ++i) expected.push_back("late" + std::to_string(i) + ":7");
    EXPECT_EQ(seen, expected);
}

TEST(RoomSim, EachTargetReachesExactlyItsPlayersWithTheStampedSender) {
    SimRoom s;
    for (const char* n : {"P1", "P2", "P3", "P4"}) s.add(n);
    s.connectAll();
    s.gather("room");
    // Handlers are bound under a view number and a method name, so calls must use the same number
    // to find them.
    constexpr int kView = 7;
    std::map<std::string, Calls> got;
    std::vector<RpcCall> argsSeen;
    // Every peer listens to all four methods, so a call that reaches a wrong peer is recorded and
    // not silently lost.
    for (auto& p : s.peers) {
        std::string me = p->name();
        for (const char* m : {"toAll", "toOthers", "toMaster", "toPlayer"})
            p->client->bind(kView, m, [&got, &argsSeen, me](const RpcCall& c) {
                got[me].byMethod[c.method].push_back(c.sender.nickName);
                argsSeen.push_back(c);
            });
    }
    Peer& p2 = *s.peers[1];
    // Join order puts P4 at index 3. The player is copied, so it does not depend on the room's own
    // list later.
    const Player p4 = s.peers[3]->client->room()->players()[3];
    ASSERT_TRUE(p2.client->call(kView, "toAll", RpcTarget::All, {42}));
    ASSERT_TRUE(p2.client->call(kView, "toOthers", RpcTarget::Others, {std::string("one"), std::string("two")}));
    ASSERT_TRUE(p2.client->call(kView, "toMaster", RpcTarget::MasterClient, {*p2.client->localPlayer()}));
    ASSERT_TRUE(p2.client->callPlayer(kView, "toPlayer", p4, {std::string("only P4")}));
    s.frames(10);

    const std::vector<std::string> fromP2{"P2"};
    // Returns the names of the peers that got the method. It also checks that each got it exactly
    // once and from P2: a repeated delivery would make the list longer than the one expected
    // sender.
    auto receivers = [&](const std::string& method) {
        std::set<std::string> out;
        for (auto& [who, calls] : got) {
            auto it = calls.byMethod.find(method);
            if (it == calls.byMethod.end()) continue;
            EXPECT_EQ(it->second, fromP2) << who << " " << method;
            out.insert(who);
        }
        return out;
    };
    EXPECT_EQ(receivers("toAll"), (std::set<std::string>{"P1", "P2", "P3", "P4"}));
    EXPECT_EQ(receivers("toOthers"), (std::set<std::string>{"P1", "P3", "P4"}));
    // P1 joined first and is still the master. P2 made the call, so this target leaves out the
    // caller here.
    EXPECT_EQ(receivers("toMaster"), (std::set<std::string>{"P1"}));
    EXPECT_EQ(receivers("toPlayer"), (std::set<std::string>{"P4"}));

    // Every delivered copy is checked, not one per call, so a wrong argument on a single peer is
    // found.
    for (const RpcCall& c : argsSeen) {
        if (c.method == "toAll") {
            EXPECT_EQ(c.intArg(0), 42);
        }
        if (c.method == "toOthers") {
            ASSERT_NE(c.textArg(1), nullptr);
            EXPECT_EQ(*c.textArg(0) + *c.textArg(1), "onetwo");
        }
        if (c.method == "toMaster") {
            // A player can be passed as an argument and must arrive with its own fields, here the
            // nick name and the user id.
            ASSERT_NE(c.playerArg(0), nullptr);
            EXPECT_EQ(c.playerArg(0)->nickName, "P2");
            EXPECT_EQ(c.playerArg(0)->userId, p2.client->userId());
        }
    }
}

TEST(RoomSim, CallsOfOneSenderArriveInOrderOnceEachOverAFaultyNetwork) {
    SimRoom s(11);
    // The faults are set before any peer connects, so connecting and gathering have to get through
    // them as well.
    wire::LoopbackFaults f;
    f.latency = 0.05;
    f.jitter = 0.08;
    f.loss = 0.2;
    f.duplicate = 0.2;
    s.services.network().setFaults(f);
    for (const char* n : {"P1", "P2", "P3"}) s.add(n);
    s.connectAll();
    s.gather("room");
    // The key is receiver, "<", sender: "P3<P1" holds what P3 got from P1, in order of arrival.
    std::map<std::string, std::vector<int>> seen;
    for (auto& p : s.peers) {
        std::string me = p->name();
        // The connection that bind returns is not kept, and the handler stays bound all the same.
        p->client->bind(1, "n", [&seen, me](const RpcCall& c) { seen[me + "<" + c.sender.nickName].push_back(*c.intArg(0)); });
    }
    // Over many frames, several per frame, from two senders at once.
    int next = 0;
    // Forty frames of three rounds give 120 numbers per sender: 0 to 119 from P1 and 1000 to 1119
    // from P2. The ranges do not meet, so a call credited to the wrong sender would show.
    for (int frame = 0; frame < 40; ++frame) {
        for (int k = 0; k < 3; ++k) {
            s.peers[0]->client->call(1, "n", RpcTarget::All, {next});
            s.peers[1]->client->call(1, "n", RpcTarget::Others, {1000 + next});
            ++next;
        }
        s.sim.step(0.02);
    }
    // The condition never holds, so this runs the full five seconds and gives packets sent again
    // time to arrive.
    s.runUntil([] { return false; }, 5);
    std::vector<int> expectA, expectB;
    for (int i = 0; i < next; ++i) {
        expectA.push_back(i);
        expectB.push_back(1000 + i);
    }
    for (const char* me : {"P1", "P2", "P3"}) EXPECT_EQ(seen[std::string(me) + "<P1"], expectA) << me;
    for (const char* me : {"P1", "P3"}) EXPECT_EQ(seen[std::string(me) + "<P2"], expectB) << me;
    // P2 sends to Others, which leaves itself out.
    EXPECT_TRUE(seen["P2<P2"].empty());
    // These two counts prove that the wire did lose and repeat packets; otherwise the order checks
    // could pass on a network without faults.
    EXPECT_GT(s.services.network().stats().lost, 0u);
    EXPECT_GT(s.services.network().stats().duplicatesDropped, 0u);
}

TEST(RoomSim, RoomListReachesLobbyMembersAndShowsClosedRoomsClosed) {
    SimRoom s;
    Peer& host = s.add("Host");
    Peer& watcher = s.add("Watcher");
    Peer& outsider = s.add("Outsider");
    // The settings are handed over when connecting, so this must be set before connectAll.
    s.settings.lobbyStatistics = true;
    s.connectAll();
    ASSERT_TRUE(watcher.client->joinLobby());
    ASSERT_TRUE(s.runUntil([&] { return watcher.client->inLobby(); }));
    s.frames();
    // The recorder was not cleared after connecting, so "ready" still stands first.
    EXPECT_THAT(watcher.rec->events, ElementsAre("ready", "lobby"));
    EXPECT_EQ(watcher.rec->lists, 1) << "the list follows the lobby join at once";
    EXPECT_THAT(watcher.rec->lastList, IsEmpty());
    EXPECT_GE(watcher.rec->stats, 1);

    RoomOptions o;
    o.maxPlayers = 100;
    // Both properties belong to the room, but only "campaign" is named in lobbyProperties, so
    // "secret" must not appear in the list.
    o.customProperties = {{"campaign", std::int64_t{7}}, {"secret", std::string("x")}};
    o.lobbyProperties = {"campaign"};
    ASSERT_TRUE(host.client->createRoom("quiz_Alpha_1", o));
    RoomOptions hidden;
    hidden.visible = false;
    s.frames(10);
    ASSERT_EQ(watcher.rec->lastList.size(), 1u);
    // A reference into the recorder's latest list, so it is used only before the next frames can
    // replace that list.
    const RoomInfo& r = watcher.rec->lastList[0];
    EXPECT_EQ(r.name, "quiz_Alpha_1");
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.playerCount, 1);
    EXPECT_EQ(r.maxPlayers, 100);
    EXPECT_EQ(r.properties, (Properties{{"campaign", std::int64_t{7}}})) << "only lobby-listed properties";
    EXPECT_EQ(watcher.client->roomList().size(), 1u);

    host.client->setRoomOpen(false);
    s.frames(10);
    ASSERT_EQ(watcher.rec->lastList.size(), 1u);
    EXPECT_FALSE(watcher.rec->lastList[0].open) << "a closed room stays listed, as closed";
    EXPECT_EQ(outsider.rec->lists, 0) << "only lobby members get lists";

    ASSERT_TRUE(host.client->leaveRoom());
    s.frames(10);
    EXPECT_THAT(watcher.rec->lastList, IsEmpty()) << "an empty room goes away";

    ASSERT_TRUE(watcher.client->leaveLobby());
    EXPECT_FALSE(watcher.client->inLobby()) << "false at once";
    // Taken after the watcher has left the lobby; the number must stand still while another room
    // is created.
    int before = watcher.rec->lists;
    ASSERT_TRUE(outsider.client->createRoom("other", hidden));
    s.frames(10);
    EXPECT_EQ(watcher.rec->lists, before);
}

TEST(RoomSim, RoomStateChangesReachEveryPlayer) {
    SimRoom s;
    for (const char* n : {"P1", "P2", "P3"}) s.add(n);
    s.connectAll();
    s.gather("room");
    Peer& p1 = *s.peers[0];
    Peer& p3 = *s.peers[2];
    // The three changes go out with no step in between, one from P3 and two from the master P1,
    // and all must arrive.
    ASSERT_TRUE(p3.client->setNickName("Cyril_" + p3.client->userId()));
    ASSERT_TRUE(p1.client->setRoomProperties({{"campaign", std::int64_t{3}}}));
    ASSERT_TRUE(p1.client->setRoomOpen(false));
    s.frames(10);
    for (auto& p : s.peers) {
        const Room* room = p->client->room();
        // A new nick name does not change the place in join order, so P3 is still at index 2.
        EXPECT_EQ(room->players()[2].nickName, "Cyril_" + p3.client->userId());
        EXPECT_EQ(room->properties().at("campaign"), PropValue{std::int64_t{3}});
        EXPECT_FALSE(room->isOpen());
    }
    // Earlier events are still in the recorder, so only the presence of the rename is checked, not
    // the whole list.
    EXPECT_THAT(p1.rec->events, ::testing::Contains("renamed:Cyril_" + p3.client->userId()));
}

TEST(RoomSim, ReplaysAlikeForOneSeed) {
    // Returns what depends on chance: the user ids, the number of lost packets and the simulated
    // time that gathering took. With jitter and loss switched on, a change in the order of random
    // draws is likely to show in one of them.
    auto run = [](std::uint64_t seed) {
        SimRoom s(seed);
        wire::LoopbackFaults f;
        f.jitter = 0.1;
        f.loss = 0.3;
        s.services.network().setFaults(f);
        for (const char* n : {"P1", "P2", "P3"}) s.add(n);
        s.connectAll();
        s.gather("room");
        std::vector<std::string> ids;
        for (auto& p : s.peers) ids.push_back(p->client->userId());
        ids.push_back(std::to_string(s.services.network().stats().lost));
        ids.push_back(std::to_string(s.sim.time()));
        return ids;
    };
    EXPECT_EQ(run(5), run(5));
    // A different seed must change something, or the equality above would prove nothing.
    EXPECT_NE(run(5), run(6));
}


TEST(RoomSim, UnderChurnTheLobbyKeepsTheRightListInCreationOrderAtABoundedRate) {
    SimRoom s;
    std::vector<Peer*> hosts, watchers;
    for (const char* n : {"H1", "H2", "H3"}) hosts.push_back(&s.add(n));
    for (int i = 0; i < 10; ++i) watchers.push_back(&s.add("W" + std::to_string(i)));
    Peer& churner = s.add("Churn");
    s.connectAll();
    for (Peer* w : watchers) ASSERT_TRUE(w->client->joinLobby());
    RoomOptions o;
    o.maxPlayers = 8;
    // Each host is in its room before the next one asks, which fixes the creation order as quiz_1,
    // quiz_2, quiz_3.
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        ASSERT_TRUE(hosts[i]->client->createRoom("quiz_" + std::to_string(i + 1), o));
        ASSERT_TRUE(s.runUntil([&] { return hosts[i]->client->inRoom(); }));
    }
    // Lets the lists caused by the setup arrive before the counters go back to zero, so only the
    // churn is measured.
    s.runUntil([] { return false; }, 1);
    for (Peer* w : watchers) w->rec->lists = 0;

    // Two seconds of a room made and left every frame, while one room hides and shows again.
    for (int frame = 0; frame < 100; ++frame) {
        // The churner makes a room when ready and leaves it once inside; in frames where a request
        // is still under way it does nothing. The frame number keeps the names apart.
        if (churner.client->isReady()) churner.client->createRoom("churn_" + std::to_string(frame), o);
        else if (churner.client->inRoom()) churner.client->leaveRoom();
        // Hidden for thirty frames, 0.6 seconds, then shown again. It must return to second place,
        // as the order follows creation and not the moment of showing.
        if (frame == 10) hosts[1]->client->setRoomVisible(false);
        if (frame == 40) hosts[1]->client->setRoomVisible(true);
        s.sim.step(0.02);
    }
    // Without this, a room the churner is in when the loop ends would stay in the final list.
    if (churner.client->inRoom()) churner.client->leaveRoom();
    s.runUntil([] { return false; }, 1);
    for (Peer* w : watchers) {
        std::vector<std::string> names;
        for (const RoomInfo& r : w->client->roomList()) names.push_back(r.name + "/" + std::to_string(r.playerCount));
        EXPECT_THAT(names, ElementsAre("quiz_1/1", "quiz_2/1", "quiz_3/1")) << w->name() << ": in creation order, the churn gone";
        // The loop takes two seconds and the wait after it one, so four a second make twelve, and
        // one more is allowed at the edge.
        EXPECT_LE(w->rec->lists, 13) << "at most four a second over three seconds, not one per change";
        // The lower bound shows that lists keep coming during the churn and are not held back
        // until it ends.
        EXPECT_GE(w->rec->lists, 4);
    }
}

}  // namespace
}  // namespace qb::test
