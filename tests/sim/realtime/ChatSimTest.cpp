// The text-chat service with several peers: echo, batches, user notices, status and drops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/chat/ChatClient.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/LoopbackServices.h"

namespace qb::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes each callback down as a short text, so a test can compare whole sequences, order
// included. Events, message batches and notices go to separate lists, so an exact check of one is
// not upset by entries of another.
class ChatRecorder : public ChatListener {
public:
    std::vector<std::string> events;
    std::vector<std::string> lines;  // one per batch: "channel|sender:text,sender:text"
    std::vector<std::string> notices;

    void onNotice(spdlog::level::level_enum, const std::string& t) override { notices.push_back(t); }
    void onConnected() override { events.push_back("connected"); }
    void onDisconnected() override { events.push_back("disconnected"); }
    // Senders and messages are parallel lists: entry i of one belongs to entry i of the other, and
    // the loop runs over the messages.
    void onMessages(const std::string& ch, const std::vector<std::string>& senders, const std::vector<std::string>& msgs) override {
        std::string line = ch + "|";
        // A comma goes before every entry but the first: "hi" from A and "ok" from B in channel
        // "room" become "room|A:hi,B:ok". An empty message still leaves its "sender:".
        for (std::size_t i = 0; i < msgs.size(); ++i) line += (i ? "," : "") + senders[i] + ":" + msgs[i];
        lines.push_back(line);
    }
    void onPrivateMessage(const std::string& sender, const std::string& msg, const std::string& partner) override {
        events.push_back("private:" + sender + ">" + partner + ":" + msg);
    }
    void onChannelsJoined(const std::vector<std::string>& chs, const std::vector<bool>& ok) override {
        // A channel that was refused is written with a trailing "!", so it cannot pass for a
        // successful subscription.
        for (std::size_t i = 0; i < chs.size(); ++i) events.push_back("subscribed:" + chs[i] + (ok[i] ? "" : "!"));
    }
    void onChannelsLeft(const std::vector<std::string>& chs) override {
        for (auto& c : chs) events.push_back("unsubscribed:" + c);
    }
    // The unnamed flag is not recorded, so no expectation here covers it.
    void onStatusChanged(const std::string& user, int status, bool, const std::string& msg) override {
        events.push_back("status:" + user + "=" + std::to_string(status) + " " + msg);
    }
    void onUserJoinedChannel(const std::string& ch, const std::string& user) override { events.push_back("joined:" + ch + ":" + user); }
    void onUserLeftChannel(const std::string& ch, const std::string& user) override { events.push_back("left:" + ch + ":" + user); }
};

struct ChatPeer {
    App* app;
    std::unique_ptr<ChatRecorder> rec = std::make_unique<ChatRecorder>();
    // Declared after the recorder it reports to: members are destroyed in reverse order, so the
    // client goes first and its listener outlives it.
    std::unique_ptr<ChatClient> client;
    int hook = 0;
    // The nick name the game gives a player, the chat identity the service derives from it.
    std::string id() const { return app->name() + "_" + app->service<RoomClient>().userId(); }
};

class ChatSim : public ::testing::Test {
protected:
    ChatSim() : services(useLoopbackServices(sim)) {}

    // Peers are held by pointer, so the returned reference stays good when later calls make the
    // vector grow.
    ChatPeer& add(const std::string& user) {
        auto p = std::make_unique<ChatPeer>();
        p->app = &sim.addApp(user);
        p->client = std::make_unique<ChatClient>(*p->rec, *p->app);
        // The hook captures the bare client pointer because p itself is moved into the list below.
        // The client stays where it is on the heap, so the pointer holds as long as the peer does.
        ChatClient* c = p->client.get();
        p->hook = p->app->addHook(Phase::Pump, [c] { c->service(); });
        peers.push_back(std::move(p));
        return *peers.back();
    }
    // As the game does: the room service first, the nick name made of the sign-up name and the
    // user id, then the chat under that name.
    void connectRooms() {
        // The ASSERT macros leave the current function with a plain return, so the helpers that
        // use them have to return void.
        for (auto& p : peers) ASSERT_TRUE(p->app->service<RoomClient>().connect(AppSettings{"quizbingo-test", "1", "", false}));
        ASSERT_TRUE(sim.run(10, 0.02, [&] {
            for (auto& p : peers)
                if (!p->app->service<RoomClient>().isReady()) return false;
            return true;
        }));
        // The nick name contains the user id, so it is set only after the wait above has seen
        // every room client ready.
        for (auto& p : peers) ASSERT_TRUE(p->app->service<RoomClient>().setNickName(p->id()));
        frames();
    }
    void connectAll() {
        connectRooms();
        for (auto& p : peers) ASSERT_TRUE(p->client->connect("chat-app", "1", p->id()));
        ASSERT_TRUE(sim.run(10, 0.02, [&] {
            for (auto& p : peers)
                if (!p->client->isConnected()) return false;
            return true;
        }));
    }
    // Peers subscribe one at a time with frames in between, which fixes who hears of whom: the
    // first peer hears all the later ones join, the last hears nobody.
    void subscribeAll(const std::string& channel) {
        for (auto& p : peers) {
            ASSERT_TRUE(p->client->subscribe({channel}));
            frames();
        }
        frames();
    }
    // Five frames of 0.02 make a tenth of a simulated second.
    void frames(int n = 5) {
        for (int i = 0; i < n; ++i) sim.step(0.02);
    }
    // Drops the events and lines gathered so far, so the next expectation can name the full list.
    // Notices are kept.
    void clear() {
        for (auto& p : peers) {
            p->rec->events.clear();
            p->rec->lines.clear();
        }
    }

    // Declared first because services is initialised from it. It also outlives the peers, whose
    // App pointers lead into it.
    Simulation sim{3};
    LoopbackServices& services;
    std::vector<std::unique_ptr<ChatPeer>> peers;
};

TEST_F(ChatSim, SubscribersHearOfEachOtherAndGetEveryMessageTheirOwnIncluded) {
    ChatPeer& ann = add("Ann");
    ChatPeer& bo = add("Bo");
    ChatPeer& cy = add("Cy");
    connectAll();
    EXPECT_EQ(ann.client->userId(), ann.id());
    const std::string channel = "Викторина_مسابقة_1";  // any Unicode name
    subscribeAll(channel);
    // Ann subscribed first, so she hears both others arrive in turn. Her own arrival shows as
    // "subscribed", not as "joined".
    EXPECT_THAT(ann.rec->events, ElementsAre("connected", "subscribed:" + channel, "joined:" + channel + ":" + bo.id(),
                                             "joined:" + channel + ":" + cy.id()));
    EXPECT_THAT(cy.rec->events, ElementsAre("connected", "subscribed:" + channel));
    EXPECT_THAT(ann.client->channels(), ElementsAre(channel));
    clear();

    // Messages published in one frame reach everyone as one batch with their senders.
    ASSERT_TRUE(ann.client->publish(channel, "hi"));
    ASSERT_TRUE(bo.client->publish(channel, "ok"));
    frames();
    for (ChatPeer* p : {&ann, &bo, &cy})
        EXPECT_THAT(p->rec->lines, ElementsAre(channel + "|" + ann.id() + ":hi," + bo.id() + ":ok")) << p->app->name();

    // An empty message is a message too.
    clear();
    ASSERT_TRUE(cy.client->publish(channel, ""));
    frames();
    // Nothing follows the colon, yet the batch with its sender is delivered.
    EXPECT_THAT(ann.rec->lines, ElementsAre(channel + "|" + cy.id() + ":"));
}

TEST_F(ChatSim, StatusReachesChannelMatesAndIsHarmlessWhenNotConnected) {
    ChatPeer& ann = add("Ann");
    ChatPeer& bo = add("Bo");
    EXPECT_FALSE(ann.client->setOnlineStatus(ChatStatus::Online, "Connected")) << "before connect";
    connectAll();
    subscribeAll("room");
    clear();
    ASSERT_TRUE(ann.client->setOnlineStatus(ChatStatus::Online, "Connected"));
    frames();
    // The status travels as a number; Online is recorded as 2.
    EXPECT_THAT(bo.rec->events, ElementsAre("status:" + ann.id() + "=2 Connected"));
    EXPECT_THAT(ann.rec->events, IsEmpty());

    // A drop: the other side hears that the user left; the status afterwards changes nothing.
    const std::string annId = ann.id();
    services.cutOff(*ann.app);
    // Waits for the client itself to notice the cut, as the drop need not show in the next frame.
    ASSERT_TRUE(sim.run(30, 0.02, [&] { return ann.client->state() == ChatState::Disconnected; }));
    frames();
    EXPECT_THAT(ann.rec->events, ElementsAre("disconnected"));
    // The recorder was not cleared after the status check, so the first entry is still that one;
    // the drop adds just the "left" line and no status of its own.
    EXPECT_THAT(bo.rec->events, ElementsAre("status:" + annId + "=2 Connected", "left:room:" + annId));
    EXPECT_FALSE(ann.client->setOnlineStatus(ChatStatus::Offline, "Disconnected"));
    frames();
    EXPECT_TRUE(ann.client->connect("chat-app", "1", "Ann")) << "a dropped client may connect again";
}

TEST_F(ChatSim, UnsubscribeStopsDeliveryAndRequestsOutsideAChannelAreRefused) {
    ChatPeer& ann = add("Ann");
    ChatPeer& bo = add("Bo");
    connectAll();
    subscribeAll("a");
    // Only Bo is in "b", so Ann's publish there is one from outside the channel.
    ASSERT_TRUE(bo.client->subscribe({"b"}));
    frames();
    clear();
    EXPECT_FALSE(ann.client->publish("b", "x")) << "not subscribed here";
    ASSERT_TRUE(bo.client->unsubscribe({"a"}));
    frames();
    // One unsubscribe is told in two ways: those who stay hear "left", the one who goes hears
    // "unsubscribed".
    EXPECT_THAT(ann.rec->events, ElementsAre("left:a:" + bo.id()));
    EXPECT_THAT(bo.rec->events, ElementsAre("unsubscribed:a"));
    ASSERT_TRUE(ann.client->publish("a", "anyone?"));
    // By now Ann is only in "a" and Bo only in "b", so this also shows that a private message
    // needs no shared channel.
    ASSERT_TRUE(ann.client->sendPrivate(bo.id(), "psst"));
    frames();
    EXPECT_THAT(ann.rec->lines, ElementsAre("a|" + ann.id() + ":anyone?"));
    EXPECT_THAT(bo.rec->lines, IsEmpty());
    // The partner is the other side of the conversation as each client sees it. For Bo that is
    // Ann, who is the sender too; in Ann's own copy, checked next, it is Bo.
    EXPECT_THAT(bo.rec->events, ElementsAre("unsubscribed:a", "private:" + ann.id() + ">" + ann.id() + ":psst"));
    EXPECT_THAT(ann.rec->events, ElementsAre("left:a:" + bo.id(), "private:" + ann.id() + ">" + bo.id() + ":psst"));
    // clear() leaves notices in place, so this looks at the whole test, the refused publish
    // included.
    EXPECT_FALSE(ann.rec->notices.empty());
}

}  // namespace
}  // namespace qb::test
