// The built quizbingo-server on a free loopback port, driven by clients over ENet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <spdlog/sinks/null_sink.h>

#include "platform/chat/ChatClient.h"
#include "platform/realtime/RoomClient.h"
#include "platform/realtime/wire/EnetClientLink.h"
#include "tests/services/realtime/ServerProcess.h"

namespace qb::test {
namespace {

using ::testing::HasSubstr;

// The sink discards everything, so the clients' own logs stay out of the test output.
std::shared_ptr<spdlog::logger> quietLog(const std::string& name) {
    return std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::null_sink_mt>());
}

// Services everything given until cond holds or the real-time bound passes.
bool pumpUntil(const std::vector<std::function<void()>>& services, const std::function<bool()>& cond, double seconds = 10) {
    // A steady clock, so a change of the system time neither shortens nor stretches the bound.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // The services run before the condition is looked at, so an answer that has just come in
        // counts in the same round.
        for (auto& s : services) s();
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct NetPeer : RoomListener, ChatListener {
    // The port is captured by value because the clients keep these functions and call them when
    // they need a link. chat gets this object as its listener while it is still being built, which
    // works because the base classes are complete by then.
    NetPeer(const std::string& name, std::uint16_t port)
        : room(quietLog(name), [port] { return std::make_unique<wire::EnetClientLink>("127.0.0.1", port); }),
          chat(*this, quietLog(name), [port] { return std::make_unique<wire::EnetClientLink>("127.0.0.1", port); }) {
        // listening is declared after room and so is destroyed before it. The lambda below holds
        // this, so a NetPeer must stay where it was built.
        listening = room.addListener(*this);
        // The ticket is looked up through room when asked for, since there is no session yet at
        // this point.
        chat.setSessionTicket([this] { return room.sessionTicket(); });
    }
    void service() {
        room.service();
        chat.service();
    }
    void onMasterChanged(const Player& p) override { masters.push_back(p.nickName); }
    void onMessages(const std::string&, const std::vector<std::string>& senders, const std::vector<std::string>& msgs) override {
        // The two lists run in parallel: senders[i] wrote msgs[i].
        for (std::size_t i = 0; i < msgs.size(); ++i) lines.push_back(senders[i] + ": " + msgs[i]);
    }

    RoomClient room;
    ChatClient chat;
    Connection listening;
    std::vector<std::string> calls;
    std::vector<std::string> masters;
    std::vector<std::string> lines;
};

class ServerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assert in SetUp keeps the test body from running, so no test goes on
        // without a server.
        if (ServerProcess::program().empty()) GTEST_SKIP() << "quizbingo-server is not built";
        ASSERT_TRUE(server.start()) << "the server did not report its port";
    }
    ServerProcess server;
};

TEST_F(ServerProgram, AChatConnectionClaimingAnotherPlayersIdPostsAsItself) {
    NetPeer ann("Ann", server.port());
    NetPeer mallory("Mallory", server.port());
    // The functions refer to the peers, so both must outlive the list. Every wait services both
    // sides, as neither client makes progress unless its service is called.
    auto all = std::vector<std::function<void()>>{[&] { ann.service(); }, [&] { mallory.service(); }};
    AppSettings settings{"quizbingo-e2e", "1", "", false};
    for (NetPeer* p : {&ann, &mallory}) {
        p->room.setNickName(p == &ann ? "Ann" : "Mallory");
        ASSERT_TRUE(p->room.connect(settings));
    }
    // Chat has to wait for the rooms, because the ticket it shows comes from the room session.
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.room.isReady() && mallory.room.isReady(); }));
    ASSERT_TRUE(ann.chat.connect("chat-e2e", "1", "Ann"));
    // Mallory asks for Ann's id with his own session's ticket.
    ASSERT_TRUE(mallory.chat.connect("chat-e2e", "1", ann.room.nickName()));
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.chat.isConnected() && mallory.chat.isConnected(); }));
    EXPECT_NE(mallory.chat.userId(), ann.chat.userId());
    // Only Ann subscribes to this channel. Mallory would see its message only if the server took
    // him for her.
    ASSERT_TRUE(ann.chat.subscribe({"private_ann"}));
    ASSERT_TRUE(mallory.chat.subscribe({"lobby"}));
    ASSERT_TRUE(ann.chat.subscribe({"lobby"}));
    // Subscriptions are confirmed before anything is published, or a message could pass before its
    // reader was in the channel.
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.chat.channels().size() == 2 && mallory.chat.channels().size() == 1; }));
    ASSERT_TRUE(ann.chat.publish("private_ann", "for me only"));
    ASSERT_TRUE(mallory.chat.publish("lobby", "I am Ann"));
    // Ann's two lines are her own private message and Mallory's post in the lobby.
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.lines.size() == 2; }));
    // The condition never holds, so this services everyone for the full 0.2 seconds and gives a
    // line that should not come the time to arrive.
    pumpUntil(all, [] { return false; }, 0.2);
    EXPECT_EQ(ann.lines, (std::vector<std::string>{ann.chat.userId() + ": for me only", mallory.chat.userId() + ": I am Ann"}));
    EXPECT_EQ(mallory.lines, (std::vector<std::string>{mallory.chat.userId() + ": I am Ann"}));

    // Without a live session's ticket there is no chat at all, whatever id is claimed.
    ChatListener quiet;
    ChatClient stranger(quiet, quietLog("stranger"), [port = server.port()] { return std::make_unique<wire::EnetClientLink>("127.0.0.1", port); });
    stranger.setSessionTicket([] { return std::string("0123456789abcdef0123456789abcdef"); });
    // A true result only means that the attempt has begun. The refusal shows later, when the state
    // goes to Disconnected.
    ASSERT_TRUE(stranger.connect("chat-e2e", "1", ann.chat.userId()));
    // The stranger joins the list so that the wait below drives it too.
    all.push_back([&] { stranger.service(); });
    EXPECT_TRUE(pumpUntil(all, [&] { return stranger.state() == ChatState::Disconnected; }));
    EXPECT_FALSE(stranger.isConnected());
}

TEST_F(ServerProgram, TwoClientsShareARoomCallEachOtherChatAndTheMasterPasses) {
    NetPeer ann("Ann", server.port());
    NetPeer bo("Bo", server.port());
    auto all = std::vector<std::function<void()>>{[&] { ann.service(); }, [&] { bo.service(); }};
    AppSettings settings{"quizbingo-e2e", "1", "eu", false};
    for (NetPeer* p : {&ann, &bo}) {
        p->room.setNickName(p == &ann ? "Ann" : "Bo");
        ASSERT_TRUE(p->room.connect(settings));
    }
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.room.isReady() && bo.room.isReady(); })) << server.log();

    RoomOptions o;
    o.maxPlayers = 4;
    ASSERT_TRUE(ann.room.joinOrCreateRoom("e2e_room", o));
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.room.inRoom(); }));
    // Bo asks only once Ann is in, so she is the creator and first master and he is actor 2, as
    // the log is expected to say at the end.
    ASSERT_TRUE(bo.room.joinOrCreateRoom("e2e_room", o));
    // Waits for both views of the room. Ann must know of Bo before she calls the others.
    ASSERT_TRUE(pumpUntil(all, [&] { return bo.room.inRoom() && ann.room.room()->playerCount() == 2; }));

    for (NetPeer* p : {&ann, &bo}) {
        // A copy made for each round and captured by value; a reference to p would dangle once the
        // loop is over.
        NetPeer* self = p;
        p->room.bind(1, "Note", [self](const RpcCall& c) { self->calls.push_back(c.sender.nickName + ">" + *c.textArg(0)); });
    }
    ASSERT_TRUE(ann.room.call(1, "Note", RpcTarget::Others, {std::string("hello Bo")}));
    ASSERT_TRUE(bo.room.call(1, "Note", RpcTarget::All, {std::string("hello all")}));
    // Others leaves the caller out and All includes it, so Ann gets one call and Bo gets two.
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.calls.size() == 1 && bo.calls.size() == 2; }));
    EXPECT_EQ(ann.calls, (std::vector<std::string>{"Bo>hello all"}));
    EXPECT_EQ(bo.calls, (std::vector<std::string>{"Ann>hello Bo", "Bo>hello all"}));

    // The user id is only known after connecting, so the full nick name is set now, and before
    // chat connects, as the chat id is taken from it.
    for (NetPeer* p : {&ann, &bo}) ASSERT_TRUE(p->room.setNickName(p->room.nickName() + "_" + p->room.userId()));
    for (NetPeer* p : {&ann, &bo}) ASSERT_TRUE(p->chat.connect("chat-e2e", "1", p->room.nickName()));
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.chat.isConnected() && bo.chat.isConnected(); }));
    for (NetPeer* p : {&ann, &bo}) ASSERT_TRUE(p->chat.subscribe({"e2e_room"}));
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.chat.channels().size() == 1 && bo.chat.channels().size() == 1; }));
    ASSERT_TRUE(ann.chat.publish("e2e_room", "hi"));
    ASSERT_TRUE(pumpUntil(all, [&] { return !ann.lines.empty() && !bo.lines.empty(); }));
    // The chat user id is the room session's nick name, whatever the client asked for.
    EXPECT_EQ(ann.chat.userId(), ann.room.nickName());
    EXPECT_EQ(ann.lines, (std::vector<std::string>{ann.room.nickName() + ": hi"}));
    EXPECT_EQ(bo.lines, (std::vector<std::string>{ann.room.nickName() + ": hi"}));

    ASSERT_TRUE(ann.room.isMasterClient());
    ASSERT_TRUE(ann.room.leaveRoom());
    // Ann leaving is what passes the role on. Her isReady shows that she is out of the room but
    // still connected.
    ASSERT_TRUE(pumpUntil(all, [&] { return bo.room.isMasterClient() && ann.room.isReady(); }));
    // One entry, so Bo was told of the change once and not of Ann's being master before him.
    EXPECT_EQ(bo.masters, (std::vector<std::string>{bo.room.nickName()}));
    EXPECT_EQ(bo.room.room()->playerCount(), 1);

    ann.room.disconnect();
    ann.chat.disconnect();
    ASSERT_TRUE(pumpUntil(all, [&] { return ann.room.state() == RoomClientState::Disconnected; }));
    // Zero means the server ended by itself after SIGTERM; had it been killed, stop would return
    // -1.
    EXPECT_EQ(server.stop(), 0);
    // Read after the stop, so the closing line is already in the file.
    const std::string log = server.log();
    EXPECT_THAT(log, HasSubstr("connected from 127.0.0.1"));
    EXPECT_THAT(log, HasSubstr("room 'e2e_room' created"));
    EXPECT_THAT(log, HasSubstr("master passed to actor 2"));
    EXPECT_THAT(log, HasSubstr("stopped"));
}

}  // namespace
}  // namespace qb::test
