// The room client on its own against an in-process server: requests refused in the wrong
// state change nothing, and disconnects are reported inside service() with their cause.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spdlog/sinks/null_sink.h>

#include "platform/realtime/NetView.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "services/realtime/LoopbackServices.h"

namespace qb {
namespace {

using ::testing::ElementsAre;

// Writes each callback down as a string in the order it came, so one ElementsAre checks order,
// count and cause together. onReadyDo runs inside onReady, which lets a test call back into the
// client from within service().
struct Events : RoomListener {
    std::vector<std::string> seen;
    std::function<void()> onReadyDo;
    void onReady() override {
        seen.push_back("ready");
        if (onReadyDo) onReadyDo();
    }
    void onDisconnected(DisconnectCause c) override { seen.push_back(std::string("disconnected:") + toString(c)); }
    void onRoomEntered() override { seen.push_back("entered"); }
};

// One client on an in-process server, reached by a link named solo. services is declared before
// client because the link factory uses it, and so it is also destroyed after the client. Nothing
// is connected until a test asks for it.
class Client : public ::testing::Test {
protected:
    Client()
        : services(5),
          client(std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::null_sink_mt>()),
                 [this] { return services.network().connect("solo"); }) {
        listening = client.addListener(events);
    }
    // The services go first, so what they deliver in a step is there for the client's service() in
    // the same step.
    void steps(int n = 5) {
        for (int i = 0; i < n; ++i) {
            services.step(0.02);
            client.service();
        }
    }
    void connected() {
        ASSERT_TRUE(client.connect(settings));
        steps();
        ASSERT_TRUE(client.isReady());
    }

    LoopbackServices services;
    RoomClient client;
    Events events;
    Connection listening;
    AppSettings settings{"app", "1", "", false};
};

TEST_F(Client, RequestsInTheWrongStateAreRefusedAndChangeNothing) {
    EXPECT_FALSE(client.joinRoom("r"));
    EXPECT_FALSE(client.joinLobby());
    EXPECT_FALSE(client.call(1, "m", RpcTarget::All));
    EXPECT_FALSE(client.setRoomOpen(false));
    EXPECT_FALSE(client.connect(AppSettings{"", "1", "", false})) << "no app id";
    connected();

    RoomOptions o;
    // 0, 256 and -1 are refused; 255, set after the loop, is the count the room is really created
    // with below.
    for (int bad : {0, 256, -1}) {
        o.maxPlayers = bad;
        EXPECT_FALSE(client.createRoom("r", o)) << bad;
    }
    o.maxPlayers = 255;
    EXPECT_FALSE(client.createRoom(std::string(200, 'r'), o)) << "name too long";
    EXPECT_FALSE(client.joinRoom("bad\nname"));
    EXPECT_FALSE(client.setNickName("tab\tnick"));
    EXPECT_EQ(client.state(), RoomClientState::Ready);

    ASSERT_TRUE(client.createRoom("r", o));
    // No step has run since createRoom, so its answer is still outstanding.
    EXPECT_FALSE(client.joinRoom("other")) << "a join is under way";
    steps();
    ASSERT_TRUE(client.inRoom());
    EXPECT_FALSE(client.joinLobby()) << "no lobby from inside a room";
    EXPECT_FALSE(client.call(1, "m", RpcTarget::All, {std::string(70 * 1024, 'x')})) << "over the size limit";
    EXPECT_FALSE(client.call(1, "", RpcTarget::All)) << "no method name";
    EXPECT_TRUE(client.isMasterClient());
    EXPECT_THAT(events.seen, ElementsAre("ready", "entered"));
    EXPECT_EQ(services.server().stats().faults, 0u) << "nothing refused here reached the server";
}

TEST_F(Client, DisconnectsAreReportedInsideServiceWithTheirCause) {
    // Before the link even exists.
    ASSERT_TRUE(client.connect(settings));
    client.disconnect();
    EXPECT_TRUE(events.seen.empty()) << "only inside service()";
    client.service();
    EXPECT_THAT(events.seen, ElementsAre("disconnected:ClientRequest"));

    // While connected, from inside a callback.
    events.seen.clear();
    // Disconnecting from within onReady must neither lose the report nor repeat it: over the five
    // rounds of steps() it is seen once, after ready.
    events.onReadyDo = [&] { client.disconnect(); };
    ASSERT_TRUE(client.connect(settings));
    steps();
    EXPECT_THAT(events.seen, ElementsAre("ready", "disconnected:ClientRequest"));
    EXPECT_EQ(client.state(), RoomClientState::Disconnected);
    EXPECT_TRUE(client.userId().size() > 0);

    // The network going silent.
    events.onReadyDo = nullptr;
    events.seen.clear();
    // The handler had to be cleared first, or onReady would disconnect again and the check for
    // Ready in connected() would fail.
    connected();
    services.network().cutOff("solo");
    // At most 600 rounds of 0.02, 12 seconds of network time, for the client to notice the
    // silence.
    for (int i = 0; i < 600 && client.state() != RoomClientState::Disconnected; ++i) steps(1);
    EXPECT_THAT(events.seen, ElementsAre("ready", "disconnected:Timeout"));
    EXPECT_FALSE(client.inRoom());
}

TEST(NetView, BindsAndCallsThroughTheAppsClient) {
    LoopbackServices services(2);
    App app;
    services.attach(app);
    auto& client = app.service<RoomClient>();
    auto& obj = app.createObject("GameMngr");
    auto* view = &obj.add<NetView>(42);
    std::vector<std::string> got;
    // Joins the text argument and the view id, so a call to view 42 with the text {} is noted as
    // {}@42. textArg(0) is dereferenced at once, so calls in this test must carry a text first.
    view->bind("ReceiveGeneratedNumber", [&](const RpcCall& c) { got.push_back(*c.textArg(0) + "@" + std::to_string(c.viewId)); });
    ASSERT_TRUE(client.connect({"app", "1", "", false}));
    for (int i = 0; i < 5; ++i) {
        services.step(0.02);
        app.step(0.02);
    }
    ASSERT_TRUE(client.joinOrCreateRoom("r", {}));
    for (int i = 0; i < 5; ++i) {
        services.step(0.02);
        app.step(0.02);
    }
    ASSERT_TRUE(client.inRoom());
    // RpcTarget::All includes the caller, so a lone client gets its own call back and can check
    // it.
    ASSERT_TRUE(view->rpc("ReceiveGeneratedNumber", RpcTarget::All, {std::string("{}")}));
    for (int i = 0; i < 3; ++i) {
        services.step(0.02);
        app.step(0.02);
    }
    EXPECT_THAT(got, ElementsAre("{}@42"));
    // Handlers go with the view.
    app.destroy(obj);
    app.step(0.02);
    // Sent through the client by view number, which works with the view gone; no handler may run,
    // so got keeps its single entry.
    ASSERT_TRUE(client.call(42, "ReceiveGeneratedNumber", RpcTarget::All, {std::string("again")}));
    for (int i = 0; i < 3; ++i) {
        services.step(0.02);
        app.step(0.02);
    }
    EXPECT_THAT(got, ElementsAre("{}@42"));
}

}  // namespace
}  // namespace qb
