// The voice session manager and the voice controls between Apps of one Simulation, the voice
// service running in-process on the loopback network.
#include <gtest/gtest.h>

#include "lobby/RosterManager.h"
#include "lobby/TextChatUI.h"
#include "lobby/VoiceChatManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiObjects.h"
#include "lobby/VoiceSessionManager.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/LoopbackServices.h"

namespace {

using namespace qb;
using qb::voice::ChannelType;
using qb::voice::ConnectionState;
using Capability = VoiceSessionManager::ChatCapability;

// What one App shows in a test. The pointers are borrowed from the App, while events and music are
// filled by handlers in the order the calls arrive, so tests can compare whole sequences.
struct VoicePeer {
    App* app;
    VoiceSessionManager* voice;
    VoiceChatManager* controls = nullptr;
    SceneObject* mic = nullptr;
    SceneObject* speaker = nullptr;
    std::vector<std::string> events;
    std::vector<bool> music;
};

class VoiceRoom : public ::testing::Test {
protected:
    // services is made from sim, so sim has to stay declared before it: members are initialised in
    // the order of their declaration.
    VoiceRoom() : sim(9), services(useLoopbackServices(sim)) {}

    // Brings a peer all the way into a room before it returns. That is needed for voice, as the
    // service lets only members of a room into its channel. With configured false the voice
    // settings keep their defaults, which leaves voice unavailable.
    VoicePeer& add(const std::string& name, const std::string& room = "R1", bool configured = true) {
        App& app = sim.addApp(name);
        App::Scope scope(app);
        auto& client = app.service<RoomClient>();
        client.setNickName(name);
        auto& obj = app.createObject("VoiceSessionManager");
        auto& voice = obj.add<VoiceSessionManager>();
        if (configured) {
            voice._server = "udp://127.0.0.1:7350";
            voice._domain = "local";
            voice._tokenIssuer = "quizbingo-test";
        }
        auto p = std::make_unique<VoicePeer>(VoicePeer{&app, &voice});
        // The handlers keep this raw pointer. It stays valid when more peers are added, since the
        // vector moves the unique_ptrs and not the VoicePeer they own; the returned reference
        // relies on the same.
        VoicePeer* peer = p.get();
        voice.OnUserLoggedInEvent.add([peer] { peer->events.push_back("logged in"); });
        voice.OnUserLoggedOutEvent.add([peer] { peer->events.push_back("logged out"); });
        voice.OnParticipantAddedEvent.add([peer](std::string, voice::ChannelId, voice::ParticipantPtr pp) {
            peer->events.push_back("added " + pp->displayName);
        });
        voice.OnParticipantRemovedEvent.add([peer](std::string, voice::ChannelId, voice::ParticipantPtr pp) {
            peer->events.push_back("removed " + pp->displayName);
        });
        voice.OnTextMessageLogReceivedEvent.add([peer](std::string sender, voice::TextLine line) {
            // The mark sets a sender's own line, which also comes back to the sender, apart from
            // lines of others.
            peer->events.push_back("line " + sender + ": " + line.text + (line.own ? " (own)" : ""));
        });
        peers.push_back(std::move(p));
        client.connect(AppSettings{"quizbingo-test", "1", "", false});
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function
        // has to return a reference.
        EXPECT_TRUE(sim.run(10, 0.02, [&] { return client.isReady(); }));
        RoomOptions o;
        o.maxPlayers = 10;
        client.joinOrCreateRoom(room, o);
        EXPECT_TRUE(sim.run(10, 0.02, [&] { return client.inRoom(); }));
        frames(2);
        return *peer;
    }
    // Call this before login: the controls mute the devices when the login completes, and the
    // handler must be in place to note the music states that follow. Each button needs a child
    // named On and one named Off, of which the one for the current state is shown.
    void withControls(VoicePeer& p) {
        App::Scope scope(*p.app);
        auto& obj = p.app->createObject("VoiceChatManager");
        p.controls = &obj.add<VoiceChatManager>();
        for (auto** btn : {&p.mic, &p.speaker}) {
            *btn = &p.app->createObject(btn == &p.mic ? "MicBtn" : "SpeakerBtn");
            p.app->createObject("On", *btn);
            p.app->createObject("Off", *btn);
        }
        p.controls->micBtn = p.mic;
        p.controls->speakerBtn = p.speaker;
        VoicePeer* peer = &p;
        VoiceChatManager::changeBackgroundMusicState.add(*p.controls, [peer](bool on) { peer->music.push_back(on); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) sim.step(0.02);
    }
    // The time is simulated, so a failing condition costs at most that many simulated seconds in
    // steps of 0.02 s.
    bool run(const std::function<bool()>& done, double seconds = 5) { return sim.run(seconds, 0.02, done); }
    void login(VoicePeer& p, const std::string& name) {
        {
            App::Scope scope(*p.app);
            p.voice->Login(name);
        }
        // A failed ASSERT in a helper ends only the helper; the test that called it goes on.
        ASSERT_TRUE(run([&] { return p.voice->LoginState == VoiceLoginState::LoggedIn; }));
    }
    void join(VoicePeer& p, const std::string& channel, Capability cap) {
        {
            App::Scope scope(*p.app);
            // The last argument is false only for a join with text alone.
            p.voice->JoinChannel(channel, ChannelType::NonPositional, cap, cap != Capability::TextOnly);
        }
        ASSERT_TRUE(run([&] {
            // The session may not have the channel yet while the join is under way, so the pointer
            // is tested before its states. Either connection is enough to end the wait, since a
            // capability may name just one; the three frames that follow give the other one time
            // to come up.
            auto* ch = p.voice->LoginSession()->findChannel(channel);
            return ch && (ch->audioState() == ConnectionState::Connected || ch->textState() == ConnectionState::Connected);
        }));
        frames(3);
    }
    // Gives null both without a login and for a channel that was not joined or has been left.
    voice::ChannelSession* channel(VoicePeer& p, const std::string& name) {
        auto* l = p.voice->LoginSession();
        return l ? l->findChannel(name) : nullptr;
    }

    Simulation sim;
    LoopbackServices& services;
    std::vector<std::unique_ptr<VoicePeer>> peers;
    const std::string r1 = voice::voiceChannelName("R1");
};

TEST_F(VoiceRoom, TheLoginStateFollowsTheServiceThroughLoginAndLogout) {
    VoicePeer& ann = add("Ann");
    std::vector<std::string> states;
    auto last = ann.voice->LoginState;
    // Notes a state only when it differs from the last one, and updates last in the same
    // expression. It always returns false, so as the end condition of a run it is called at the
    // steps but never stops it.
    auto watch = [&] {
        if (ann.voice->LoginState != last) states.push_back(voice::toString(last = ann.voice->LoginState));
        return false;
    };
    {
        App::Scope scope(*ann.app);
        ann.voice->Login("Ann");
    }
    sim.run(1, 0.02, watch);
    {
        App::Scope scope(*ann.app);
        ann.voice->Logout();
        // Called at once, as the LoggingOut state could be over by the time the next step has run.
        watch();
        ann.voice->Logout();  // already on its way out: nothing more
    }
    sim.run(1, 0.02, watch);
    EXPECT_EQ(states, (std::vector<std::string>{"LoggingIn", "LoggedIn", "LoggingOut", "LoggedOut"}));
    EXPECT_EQ(ann.events, (std::vector<std::string>{"logged in", "logged out"}));

    // After the client is shut down a login makes a new one.
    {
        App::Scope scope(*ann.app);
        // The client is gone after this call, and the login below has to make another one instead
        // of using it.
        ann.voice->UninitializeVoiceClient();
    }
    EXPECT_FALSE(ann.voice->HasClient());
    EXPECT_EQ(ann.voice->LoginState, VoiceLoginState::LoggedOut);
    login(ann, "Ann");
    EXPECT_TRUE(ann.voice->HasClient());
}

TEST_F(VoiceRoom, ASecondLoginLeavesNoGhostAndEachLoginHasANewAccount) {
    VoicePeer& ann = add("Ann");
    VoicePeer& bo = add("Bo");
    login(ann, "Ann");
    // Kept as a copy, because the second login replaces the account and the old name is needed for
    // the check at the end.
    const std::string first = ann.voice->AccountId().name;
    EXPECT_EQ(first.size(), 36u);
    join(ann, r1, Capability::TextAndAudio);
    login(bo, "Bo");
    join(bo, r1, Capability::TextAndAudio);
    ASSERT_EQ(channel(bo, r1)->participants().size(), 2u);

    login(ann, "Ann");  // no logout in between
    const std::string second = ann.voice->AccountId().name;
    EXPECT_NE(second, first);
    join(ann, r1, Capability::TextAndAudio);
    // The count alone proves nothing, as it was 2 before the second login as well. Asking for the
    // new account too makes the wait last until the channel has really changed.
    ASSERT_TRUE(run([&] { return channel(bo, r1)->participants().size() == 2 && channel(bo, r1)->participant(second); }));
    EXPECT_FALSE(channel(bo, r1)->participant(first)) << "the first login stayed in the channel";
}

TEST_F(VoiceRoom, ACapabilityConnectsWhatItNames) {
    struct Case {
        Capability cap;
        ConnectionState audio, text;
    } cases[] = {
        {Capability::TextOnly, ConnectionState::Disconnected, ConnectionState::Connected},
        {Capability::AudioOnly, ConnectionState::Connected, ConnectionState::Disconnected},
        {Capability::TextAndAudio, ConnectionState::Connected, ConnectionState::Connected},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets a peer of its own, so no connection of an earlier join is left over. All
        // three are in R1 and use the same channel.
        VoicePeer& p = add("P" + std::to_string(i++));
        login(p, "P");
        join(p, r1, c.cap);
        auto* ch = channel(p, r1);
        ASSERT_TRUE(ch);
        EXPECT_EQ(ch->audioState(), c.audio) << static_cast<int>(c.cap);
        EXPECT_EQ(ch->textState(), c.text) << static_cast<int>(c.cap);
    }
}

TEST_F(VoiceRoom, JoinsAreRefusedBeforeLoginAndForAnotherRoomsChannel) {
    VoicePeer& ann = add("Ann");
    App::Scope scope(*ann.app);
    auto& log = ann.app->captureLog();
    // This refusal is made locally and logged at once, so no frame has to run before the check.
    // The refusal of the other room's channel comes from the service and needs a wait.
    ann.voice->JoinChannel(r1, ChannelType::NonPositional, Capability::TextAndAudio, true);
    EXPECT_TRUE(log.contains("Cannot join a channel when not logged in."));
    login(ann, "Ann");
    // Ann is logged in but is a member of R1 only, so the service turns down the channel of R2.
    ann.voice->JoinChannel(voice::voiceChannelName("R2"), ChannelType::NonPositional, Capability::TextAndAudio, true);
    ASSERT_TRUE(run([&] { return log.contains("Could not connect to voice channel: "); }));
    EXPECT_TRUE(log.contains("only a member of the room"));
}

TEST_F(VoiceRoom, ParticipantsLinesAndStatusLinesReachTheChannel) {
    VoicePeer& ann = add("Ann");
    VoicePeer& bo = add("Bo");
    // The order matters: Ann is in the channel before Bo joins, so she first sees herself added
    // and then him.
    for (VoicePeer* p : {&ann, &bo}) {
        login(*p, p == &ann ? "Ann" : "Bo");
        join(*p, r1, Capability::TextAndAudio);
    }
    frames(5);
    EXPECT_EQ(ann.events, (std::vector<std::string>{"logged in", "added Ann", "added Bo"}));
    {
        App::Scope scope(*ann.app);
        const auto id = channel(ann, r1)->channelId();
        // Looks like a format placeholder and has to arrive unchanged.
        ann.voice->SendTextMessage("{0}", id);
        // The line that is sent is put together from the status in angle brackets, the sender's
        // name and the address: <Open>Ann:10.0.0.5.
        ann.voice->SendMatchStatusMessage(VoiceSessionManager::MatchStatus::Open, "10.0.0.5", id);
        ann.voice->SendTextMessage("", id);
        EXPECT_THROW(ann.voice->SendMatchStatusMessage(VoiceSessionManager::MatchStatus::Closed, "", id), std::invalid_argument);
        // A status line needs a channel to go to; a default-made id is refused with an exception
        // before anything is sent.
        EXPECT_THROW(ann.voice->SendMatchStatusMessage(VoiceSessionManager::MatchStatus::Closed, "1.2.3.4", {}), std::invalid_argument);
    }
    frames(10);
    // Taking the last two events also shows that the calls after the status line added none:
    // otherwise one of these two would have been pushed out.
    EXPECT_EQ(std::vector<std::string>(bo.events.end() - 2, bo.events.end()),
              (std::vector<std::string>{"line Ann: {0}", "line Ann: <Open>Ann:10.0.0.5"}));
    EXPECT_EQ(ann.events.back(), "line Ann: <Open>Ann:10.0.0.5 (own)");

    // Bo leaves: Ann hears of it; Bo's own channel session goes.
    {
        App::Scope scope(*bo.app);
        bo.voice->DisconnectAllChannels();
    }
    frames(10);
    EXPECT_EQ(ann.events.back(), "removed Bo");
    EXPECT_EQ(channel(bo, r1), nullptr);
    EXPECT_TRUE(bo.voice->ActiveChannels()->empty());
}

TEST_F(VoiceRoom, PlaceholderSettingsLeaveVoiceUnavailable) {
    VoicePeer& ann = add("Ann", "R1", false);
    App::Scope scope(*ann.app);
    EXPECT_TRUE(ann.app->captureLog().contains("voice chat is unavailable") || !ann.voice->VoiceAvailable());
    // The login has no effect without usable settings: even after 20 frames there is no session
    // and the state has not moved.
    ann.voice->Login("Ann");
    frames(20);
    EXPECT_FALSE(ann.voice->VoiceAvailable());
    EXPECT_EQ(ann.voice->LoginState, VoiceLoginState::LoggedOut);
    EXPECT_EQ(ann.voice->LoginSession(), nullptr);
}

// The music is the opposite of the speaker: it goes on when the speaker is muted and off when it
// is open. At login the microphone is muted first, while the speaker is still open, which gives
// false; muting the speaker then gives true.
TEST_F(VoiceRoom, TheControlsMuteBothDevicesAtLoginAndTheMusicFollows) {
    VoicePeer& ann = add("Ann");
    withControls(ann);
    login(ann, "Ann");
    frames(3);
    auto* in = ann.voice->AudioInputDevices();
    auto* out = ann.voice->AudioOutputDevices();
    EXPECT_TRUE(in->Muted);
    EXPECT_TRUE(out->Muted);
    EXPECT_TRUE(ann.mic->findChild("Off")->activeSelf());
    EXPECT_FALSE(ann.mic->findChild("On")->activeSelf());
    // The microphone's toggle with the speaker still open, then the speaker's.
    EXPECT_EQ(ann.music, (std::vector<bool>{false, true}));
    EXPECT_TRUE(ann.controls->canShowHeadsetPopup);

    App::Scope scope(*ann.app);
    // Each click flips the speaker. The first one opens it and adds false to the music states, the
    // second mutes it again and adds true.
    ann.controls->SpeakerBtnClick(true);
    EXPECT_FALSE(ann.controls->canShowHeadsetPopup) << "the headset note shows once, at the first click";
    ann.controls->SpeakerBtnClick(true);
    EXPECT_EQ(ann.music, (std::vector<bool>{false, true, false, true}));

    ann.controls->CloseChat("Text");  // not a panel name: nothing happens
    // Logging out gives both devices back unmuted. The last music state is true all the same,
    // although the speaker is open, so here it doesn't follow the speaker as it does after a
    // click.
    ann.controls->LogoutOfVoiceService();
    EXPECT_FALSE(in->Muted);
    EXPECT_FALSE(out->Muted);
    EXPECT_EQ(ann.music.back(), true);
}

TEST_F(VoiceRoom, TheRosterHasARowPerParticipantAndItsTapsMute) {
    VoicePeer& ann = add("Ann");
    VoicePeer& bo = add("Bo");
    RosterManager* roster = nullptr;
    // Three separate objects, so that comparing the pointers tells which state a row shows.
    SpritePtr muted = std::make_shared<Sprite>(), speaking = std::make_shared<Sprite>(), quiet = std::make_shared<Sprite>();
    {
        App::Scope scope(*ann.app);
        auto& canvas = createCanvas(*ann.app, "Roster");
        auto& container = createElement(*ann.app, "Container", canvas.object());
        auto& tmpl = createElement(*ann.app, "RowTemplate", canvas.object()).object();
        tmpl.add<Button>();
        auto& item = tmpl.add<RosterItem>();
        item.PlayerNameText = &createElement(*ann.app, "Name", tmpl).object().add<Label>();
        item.ChatStateImage = &createElement(*ann.app, "State", tmpl).object().add<Image>();
        item.MutedImage = muted;
        item.SpeakingImage = speaking;
        item.NotSpeakingImage = quiet;
        // The template stays inactive and is no row itself; the rows are the ones in
        // rosterObjects.
        tmpl.setActive(false);
        // Switched off while the RosterManager is added and back on once the template is set, so
        // the manager becomes active with its template in place.
        container.object().setActive(false);
        roster = &container.object().add<RosterManager>();
        roster->rosterItemTemplate = &tmpl;
        container.object().setActive(true);
    }
    auto rows = [&] {
        std::vector<std::string> out;
        // rosterObjects keeps a list of rows for each channel name; the texts are gathered across
        // all of them, in the order the rows were added.
        for (auto& [ch, list] : roster->rosterObjects)
            for (auto& r : list) out.push_back(r->PlayerNameText->text());
        return out;
    };
    // A row takes 50: two rows make 100 and one makes 50. With no rows left the height stays at 50
    // instead of going to 0.
    auto height = [&] { return roster->object().get<RectTransform>()->sizeDelta().y; };
    login(ann, "Ann");
    join(ann, r1, Capability::TextAndAudio);
    login(bo, "Bo");
    join(bo, r1, Capability::TextAndAudio);
    frames(5);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(height(), 100);

    App::Scope scope(*ann.app);
    // Ann joined first, so the first row is hers and the second is Bo's. The roster owns the rows,
    // so the pointers are good only while their participants are in the channel.
    RosterItem* own = roster->rosterObjects[r1][0].get();
    RosterItem* other = roster->rosterObjects[r1][1].get();
    // Opened first, so that the press below has something to mute whatever state the device was
    // in.
    ann.voice->AudioInputDevices()->Muted = false;
    own->object().get<Button>()->press();
    EXPECT_TRUE(ann.voice->AudioInputDevices()->Muted) << "the own row mutes the microphone";
    EXPECT_EQ(own->ChatStateImage->sprite(), muted);
    other->object().get<Button>()->press();
    // The press on another player's row mutes that participant in Ann's own view of the channel.
    // Bo's session has its own view of the same account, and that one must not change.
    EXPECT_TRUE(channel(ann, r1)->participant(other->Participant->account)->localMute());
    EXPECT_FALSE(channel(bo, r1)->participant(other->Participant->account)->localMute()) << "a local mute reached another player";
    // While muted, speech changes are dropped; unmuted, the row shows what it had.
    other->SetIsSpeaking(true);
    EXPECT_FALSE(other->IsSpeaking());
    // The second press takes the mute off. The speech reported in between was dropped, so the row
    // shows the quiet sprite and not the speaking one.
    other->object().get<Button>()->press();
    EXPECT_EQ(other->ChatStateImage->sprite(), quiet);

    {
        // Bo's call gets a scope of his App, as Ann's is still open around it.
        App::Scope boScope(*bo.app);
        bo.voice->DisconnectAllChannels();
    }
    frames(10);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(height(), 50);
    // Logging out ends Ann's session, and her own row has to go with it.
    ann.voice->Logout();
    frames(5);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(height(), 50);
}

// The rules are tried in order: the status marks come first, so a Closed line gets the notice even
// when it is the reader's own. After them an own line puts its text before the name, and any other
// puts it after.
TEST(VoiceTextLine, IsShownByTheFirstRuleThatApplies) {
    struct Case {
        std::string text;
        bool own;
        // The whole rich text is compared. A status line hides the time by giving it size 0 and
        // leaves the address out, while an ordinary line shows the time at size 15. Braces in a
        // text come through as typed, {0} included.
        std::string shown;
    } cases[] = {
        {"<Open>Ann:10.0.0.5", false, "<color=#FFFFFF>Ann has begun hosting a match.</color>\n<color=#FFFFFF><size=0>T</size></color>"},
        {"<Closed>Ann:10.0.0.5", true, "<color=#FFFFFF>Ann's match has ended.</color>\n<color=#FFFFFF><size=0>T</size></color>"},
        {"{a}", true, "{a} :<color=#FFFFFF>Ann </color>\n<color=#FFFFFF><size=15>T</size></color>"},
        {"{0} hi", false, "<color=#FFFFFF>Ann </color>: {0} hi\n<color=#FFFFFF><size=15>T</size></color>"},
    };
    for (const auto& c : cases) {
        voice::TextLine line;
        line.text = c.text;
        line.own = c.own;
        EXPECT_EQ(TextChatUI::LineText("Ann", line, "T"), c.shown) << c.text;
    }
}

}  // namespace
