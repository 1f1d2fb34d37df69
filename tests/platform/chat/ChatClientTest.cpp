// The chat client on its own: its state changes arrive in order inside service(), and the
// owner may drop the client from inside one of its callbacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spdlog/sinks/null_sink.h>

#include "platform/chat/ChatClient.h"
#include "platform/realtime/RoomClient.h"
#include "services/realtime/LoopbackServices.h"

namespace qb {
namespace {

using ::testing::ElementsAre;

struct States : ChatListener {
    std::vector<std::string> seen;
    std::function<void()> onConnectedDo;
    void onStateChanged(ChatState s) override { seen.push_back(toString(s)); }
    void onConnected() override {
        seen.push_back("connected");
        if (onConnectedDo) onConnectedDo();
    }
    void onDisconnected() override { seen.push_back("disconnected"); }
};

std::shared_ptr<spdlog::logger> quiet() { return std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::null_sink_mt>()); }

// The room session a chat takes its identity from, connected.
std::unique_ptr<RoomClient> session(LoopbackServices& services) {
    auto room = std::make_unique<RoomClient>(quiet(), [&services] { return services.network().connect("solo"); });
    EXPECT_TRUE(room->connect(AppSettings{"app", "1", "", false}));
    for (int i = 0; i < 10 && !room->isReady(); ++i) {
        services.step(0.02);
        room->service();
    }
    EXPECT_TRUE(room->isReady());
    return room;
}

std::unique_ptr<ChatClient> makeClient(LoopbackServices& services, ChatListener& l, const RoomClient& room) {
    auto chat = std::make_unique<ChatClient>(l, quiet(), [&services] { return services.network().connect("solo"); });
    chat->setSessionTicket([&room] { return room.sessionTicket(); });
    return chat;
}

TEST(ChatClient, StateChangesArriveInOrderInsideService) {
    LoopbackServices services(1);
    States states;
    auto room = session(services);
    auto client = makeClient(services, states, *room);
    ASSERT_TRUE(client->connect("app", "1", "Ann_1"));
    EXPECT_TRUE(states.seen.empty());
    EXPECT_FALSE(client->connect("app", "1", "Ann_1")) << "already connecting";
    for (int i = 0; i < 5; ++i) {
        services.step(0.02);
        client->service();
    }
    client->disconnect();
    for (int i = 0; i < 5; ++i) {
        services.step(0.02);
        client->service();
    }
    EXPECT_THAT(states.seen, ElementsAre("Connecting", "Connected", "connected", "Disconnecting", "Disconnected", "disconnected"));
}

TEST(ChatClient, MayBeDroppedFromInsideItsOwnCallback) {
    LoopbackServices services(1);
    States states;
    auto room = session(services);
    auto client = makeClient(services, states, *room);
    states.onConnectedDo = [&] { client.reset(); };  // a new client replaces this one
    ASSERT_TRUE(client->connect("app", "1", "Ann_1"));
    for (int i = 0; i < 5 && client; ++i) {
        services.step(0.02);
        client->service();
    }
    EXPECT_EQ(client, nullptr);
    EXPECT_THAT(states.seen, ElementsAre("Connecting", "Connected", "connected"));
    // The server hears of the vanished client only by its timeout, and survives it.
    for (int i = 0; i < 700; ++i) services.step(0.02);
    EXPECT_EQ(services.server().peerCount(), 1u) << "the room session only";
}

}  // namespace
}  // namespace qb
