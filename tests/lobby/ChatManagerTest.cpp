// The room's text chat between Apps of one Simulation on the loopback services.
#include <gtest/gtest.h>

#include "app/ChatScene.h"
#include "lobby/ChatManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "services/realtime/LoopbackServices.h"

namespace {

using namespace qb;

// Checks the chat from the text of a single line up to several players talking over loopback
// services. ChatRoom gives each player an App in one Simulation, joins it to a room and keeps it
// as a ChatPeer; time moves only when a test steps the simulation. Calls into a player's
// components are made inside that App's Scope. A message goes from the input field through the
// service and back into the logs of all on the channel, the sender's included.
TEST(ChatLine, IsBuiltFromTheBatchWithNamesCutAtTheFirstUnderscore) {
    struct Case {
        std::vector<std::string> senders, messages;
        std::string line;
    } cases[] = {
        {{"Ann_7c1f", "Bo_91aa"}, {"hi", "ok"}, "Ann: hi, Bo: ok, \n"},
        {{"Cy"}, {"no underscore"}, "Cy: no underscore, \n"},
        {{"Dee_x_y"}, {""}, "Dee: , \n"},
        {{"Eve_1"}, {"two\nlines\r\nhere"}, "Eve: two lines  here, \n"},
        {{"Fay_2"}, {"<color=red>{0}</color>"}, "Fay: <color=red>{0}</color>, \n"},
    };
    // Each message is followed by a comma and a space, the last one too. A name ends at its first
    // underscore, so "Dee_x_y" gives "Dee". A carriage return and a line feed become one space
    // each, which is why "lines" and "here" are two spaces apart.
    for (const auto& c : cases) EXPECT_EQ(ChatManager::MessageLine(c.senders, c.messages), c.line);
}

// One player as the tests see it. The pointers do not own anything: the app belongs to the
// Simulation and the chat to an object in that app.
struct ChatPeer {
    App* app;
    ChatManager* chat;
    ChatSceneParts ui;
    int sounds = 0;
    // The state at the last count, kept so that a sound lasting several frames is counted once.
    bool wasPlaying = false;
    const std::string& log() const { return ui.log->text(); }
};

class ChatRoom : public ::testing::Test {
protected:
    // services is made from sim, so sim has to stay declared before it.
    ChatRoom() : sim(5), services(useLoopbackServices(sim)) {}

    // Brings a player into the room but leaves its chat unconnected, so a test decides when that
    // happens. The returned reference stays good when more players are added, because the vector
    // holds pointers and not the peers themselves.
    ChatPeer& add(const std::string& name, const std::string& room) {
        App& app = sim.addApp(name);
        App::Scope scope(app);
        // The campaign is stored before the chat connects because it becomes part of the first
        // channel's name, "Game_Alpha".
        app.service<Preferences>().setText("SelectedCampaignPrefs", "Alpha");
        auto& client = app.service<RoomClient>();
        client.setNickName(name);
        auto& obj = app.createObject("ChatManager");
        auto& chat = obj.add<ChatManager>();
        chat.chatAppId = "chat-test";
        chat.gameNameForRoom = "Game";
        peers.push_back(std::make_unique<ChatPeer>(ChatPeer{&app, &chat, BuildChatScene(app, chat)}));
        client.connect(AppSettings{"quizbingo-test", "1", "", false});
        EXPECT_TRUE(run([&] { return client.isReady(); }));
        RoomOptions o;
        o.maxPlayers = 10;
        client.joinOrCreateRoom(room, o);
        EXPECT_TRUE(run([&] { return client.inRoom(); }));
        return *peers.back();
    }
    bool run(const std::function<bool()>& done, double seconds = 10) {
        // Sounds are counted on every check of the condition, so one that starts while a test
        // waits is not missed.
        return sim.run(seconds, 0.02, [&] {
            countSounds();
            return done();
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            sim.step(0.02);
            countSounds();
        }
    }
    // Counts a sound when a source goes from silent to playing. It has to run after each step; a
    // sound that started and ended between two calls would go uncounted.
    void countSounds() {
        for (auto& p : peers) {
            const bool playing = p->chat->object().get<AudioSource>()->isPlaying();
            if (playing && !p->wasPlaying) ++p->sounds;
            p->wasPlaying = playing;
        }
    }
    void connectAll() {
        for (auto& p : peers) {
            App::Scope scope(*p->app);
            p->chat->GetConnected();
        }
        ASSERT_TRUE(run([&] {
            for (auto& p : peers)
                if (!p->chat->isConnectd) return false;
            return true;
        }));
        // A few more frames let the join notices arrive before a test takes its first copy of a
        // log.
        frames(5);
    }
    // Sends the way a player does: the text is put in the input field and SendMessage takes it
    // from there.
    void say(ChatPeer& p, const std::string& text) {
        App::Scope scope(*p.app);
        p.ui.input->setText(text);
        p.chat->SendMessage();
    }

    Simulation sim;
    LoopbackServices& services;
    std::vector<std::unique_ptr<ChatPeer>> peers;
};

TEST_F(ChatRoom, OwnLinesComeOnlyThroughTheEchoAndABatchIsOneLineWithOneSound) {
    ChatPeer& ann = add("Ann", "R1");
    ChatPeer& bo = add("Bo", "R1");
    connectAll();
    EXPECT_EQ(ann.chat->channelName, "Game_Alpha");
    EXPECT_TRUE(ann.ui.openButton->object().activeSelf());
    // The logs are not empty after joining, so later checks compare against these copies.
    const std::string annLog = ann.log();  // join notices so far
    const std::string boLog = bo.log();
    const int boSounds = bo.sounds;

    say(ann, "hi");
    EXPECT_EQ(ann.ui.input->text(), "");
    // No frame has run since the message was sent, so the echo cannot have arrived yet.
    EXPECT_EQ(ann.log(), annLog) << "an own line was shown before the service echoed it";
    // The second message follows without a frame in between, so both reach the readers as one
    // batch: one line and one sound.
    say(ann, "<b>bold</b> next");
    ASSERT_TRUE(run([&] { return bo.log() != boLog && ann.log() != annLog; }));
    // Another 0.6 s gives a second line or a second sound the time to show up if there were one.
    frames(30);
    const std::string line = "Ann: hi, Ann: <b>bold</b> next, \n";
    EXPECT_EQ(ann.log(), annLog + line);
    EXPECT_EQ(bo.log(), boLog + line);
    EXPECT_EQ(bo.sounds, boSounds + 1);
    EXPECT_FALSE(bo.ui.log->richText()) << "another player's markup would be drawn as markup";
    // The pulse ends at the resting scale.
    frames(60);
    EXPECT_EQ(bo.ui.openButton->object().transform().localScale.x, 1.0f);
}

TEST_F(ChatRoom, TheMoveToTheRoomChannelLeavesTheFirstChannel) {
    ChatPeer& ann = add("Ann", "R1");
    ChatPeer& bo = add("Bo", "R1");
    ChatPeer& cy = add("Cy", "R2");
    connectAll();
    // Before the room names arrive, every room of the game and campaign shares a channel.
    say(cy, "early");
    ASSERT_TRUE(run([&] { return ann.log().find("Cy: early") != std::string::npos; }));
    for (ChatPeer* p : {&ann, &bo}) {
        App::Scope scope(*p->app);
        // Only Ann and Bo move to "R1"; Cy stays on the shared channel and goes on talking there.
        p->chat->UpdateChannelName("R1");
    }
    frames(10);
    // The list must hold the new channel alone. If the first one were still there, Ann would go on
    // hearing other rooms.
    EXPECT_EQ(ann.chat->chatClient()->channels(), (std::vector<std::string>{"R1"}));
    say(cy, "other room");
    say(bo, "in R1");
    // Cy spoke before Bo, so waiting for Bo's line and ten more frames gives Cy's message its
    // chance to arrive wrongly.
    ASSERT_TRUE(run([&] { return ann.log().find("Bo: in R1") != std::string::npos; }));
    frames(10);
    EXPECT_EQ(ann.log().find("other room"), std::string::npos) << "another room's message reached this room";
}

TEST_F(ChatRoom, ALostConnectionInARoomIsTriedAgainAfterTwoSecondsAndAReconnectDropsTheOldClient) {
    ChatPeer& ann = add("Ann", "R1");
    connectAll();
    // The number of connections with Ann's chat online, to be met again after the reconnect.
    const std::size_t peersBefore = services.server().peerCount();
    {
        App::Scope scope(*ann.app);
        ann.chat->chatClient()->disconnect();
    }
    frames(5);
    EXPECT_FALSE(ann.chat->isConnectd);
    EXPECT_FALSE(ann.ui.openButton->object().activeSelf());
    // Together with the five frames above this makes 1.7 s since the loss, still short of the two
    // seconds.
    frames(80);  // 1.6 s
    EXPECT_FALSE(ann.chat->isConnectd) << "reconnected before 2 s";
    ASSERT_TRUE(run([&] { return ann.chat->isConnectd; }, 3));
    EXPECT_TRUE(ann.ui.openButton->object().activeSelf());

    // A second connect while connected: the old connection leaves the service at once.
    {
        App::Scope scope(*ann.app);
        ann.chat->GetConnected();
    }
    ASSERT_TRUE(run([&] { return ann.chat->isConnectd; }));
    frames(10);
    // An old client left behind would make the count one higher than before.
    EXPECT_EQ(services.server().peerCount(), peersBefore);

    // Outside a room a lost connection stays lost.
    {
        App::Scope scope(*ann.app);
        // The room is left first, because a chat lost while still in a room is connected again.
        ann.app->service<RoomClient>().leaveRoom();
        ann.chat->DisconnectChat();
    }
    // Three seconds, well past the two after which a retry would have come.
    frames(150);
    EXPECT_FALSE(ann.chat->isConnectd) << toString(ann.chat->chatClient()->state());
}

TEST_F(ChatRoom, CallsWithoutAClientDoNothing) {
    ChatPeer& ann = add("Ann", "R1");
    App::Scope scope(*ann.app);
    // GetConnected has not been called, so there is no chat client yet. The channel name is still
    // stored, while the message is dropped and leaves the log empty.
    ann.chat->UpdateChannelName("R1");
    ann.chat->DisconnectChat();
    ann.ui.input->setText("lost");
    ann.chat->SendMessage();
    frames(5);
    EXPECT_EQ(ann.chat->channelName, "R1");
    EXPECT_EQ(ann.log(), "");
}

}  // namespace
