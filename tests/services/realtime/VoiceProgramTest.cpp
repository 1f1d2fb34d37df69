// Voice through the built quizbingo-server: clients on 127.0.0.1 with a room session each, a
// tone captured by one of them, decoded and checked by the others.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <spdlog/sinks/null_sink.h>

#include "platform/realtime/RoomClient.h"
#include "platform/realtime/wire/EnetClientLink.h"
#include "platform/voice/VoiceClient.h"
#include "tests/services/realtime/ServerProcess.h"

namespace qb::test {
namespace {

using namespace qb::voice;

// Runs complete voice sessions against the server from a single thread. Each VoicePeer pairs a
// room client with a voice client, and the voice side asks the room side for its session ticket,
// so a peer has to be in a room before it can log in to voice. The fixture owns the server and the
// peers, and its pump services all peers until a condition holds; the callbacks that report
// logins, tokens and joins are awaited that way. On top of this the tests check who hears a tone,
// and which tokens are refused.
std::shared_ptr<spdlog::logger> quietLog(const std::string& name) {
    return std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::null_sink_mt>());
}

// Seconds since the first call. The static start is shared, so all peers pass times from one time
// base to their voice clients.
double clockNow() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ticket callback captures this, so a peer must stay at one address; the fixture therefore
// holds peers by unique_ptr. The room is declared before the voice client, so it is built first
// and destroyed last, and the callback never reaches a dead room.
struct VoicePeer {
    VoicePeer(const std::string& name, std::uint16_t port)
        : name(name),
          room(quietLog(name), [port] { return std::make_unique<wire::EnetClientLink>("127.0.0.1", port); }),
          voice(
              quietLog(name), [port] { return std::make_unique<wire::EnetClientLink>("127.0.0.1", port); },
              [this] { return room.sessionTicket(); }),
          sink(std::make_shared<CountingSink>()) {
        voice.setPlaybackSink(sink);
        voice.initialize();
    }
    // Neither client moves on without being serviced, and each has its own connection to the
    // server.
    void service() {
        room.service();
        voice.service(clockNow());
    }
    // The account is derived from the name, for example "Ann-account". The tests use that string
    // to find a speaker's participant entry and audio stream.
    LoginSession& login() { return voice.loginSession({"quizbingo", name + "-account", "local", name}); }
    // Gives null before the login or when the channel is not known. The parameter hides the member
    // of the same name and is the plain room name, not the channel name.
    ChannelSession* channel(const std::string& room) {
        auto* l = voice.currentLogin();
        return l ? l->findChannel(voiceChannelName(room)) : nullptr;
    }

    std::string name;
    RoomClient room;
    VoiceClient voice;
    // Shared with the voice client, which plays into it while the tests read its frame counts.
    std::shared_ptr<CountingSink> sink;
    // Set by each login or join made in enter(); empty means that the last one succeeded.
    std::optional<std::string> lastError;
};

class VoiceProgram : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& flags = {}) {
        if (ServerProcess::program().empty()) GTEST_SKIP() << "quizbingo-server is not built";
        ASSERT_TRUE(server.start(flags)) << "the server did not report its port";
    }
    // Call this after start(), because the port is read here. The returned reference stays valid
    // when more peers are added, since the vector moves only the pointers.
    VoicePeer& add(const std::string& name) {
        peers.push_back(std::make_unique<VoicePeer>(name, server.port()));
        return *peers.back();
    }
    // Services every peer in each round, not just the one being waited for, because the outcome
    // may depend on what the others send. The condition is tested after the servicing, and false
    // means that time ran out.
    bool pumpUntil(const std::function<bool()>& cond, double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& p : peers) p->service();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void pumpFor(double seconds) {
        // A condition that is never true makes the pump run for the whole time.
        pumpUntil([] { return false; }, seconds);
    }
    // In the room, logged in to voice, and in the room's voice channel with audio and text.
    void enter(VoicePeer& p, const std::string& roomName) {
        AppSettings settings;
        settings.appId = "voice-e2e";
        ASSERT_TRUE(p.room.connect(settings));
        // The room session comes first, since the voice login relies on its ticket.
        ASSERT_TRUE(pumpUntil([&] { return p.room.isReady(); }));
        RoomOptions o;
        o.maxPlayers = 10;
        ASSERT_TRUE(p.room.joinOrCreateRoom(roomName, o));
        ASSERT_TRUE(pumpUntil([&] { return p.room.inRoom(); }));
        bool done = false;
        LoginSession& login = p.login();
        login.requestToken("", kActionLogin, [&](std::optional<std::string> token, std::string error) {
            // A failed ASSERT leaves only this callback. The flag then stays false, and the wait
            // below fails after its ten seconds.
            ASSERT_TRUE(token) << error;
            login.beginLogin(*token, [&](const std::optional<std::string>& e) {
                p.lastError = e;
                done = true;
            });
        });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        ASSERT_FALSE(p.lastError) << *p.lastError;
        ASSERT_EQ(login.state(), LoginState::LoggedIn);
        // The flag is used again for the join; left at true, it would end the next wait before the
        // join had finished.
        done = false;
        const std::string channel = voiceChannelName(roomName);
        login.requestToken(channel, kActionJoin, [&](std::optional<std::string> token, std::string error) {
            ASSERT_TRUE(token) << error;
            login.channelSession({"quizbingo", channel, "local"}).beginConnect(true, true, true, *token, [&](const std::optional<std::string>& e) {
                p.lastError = e;
                done = true;
            });
        });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        ASSERT_FALSE(p.lastError) << *p.lastError;
    }
    // The token the service gives for the request, or the error it answers with.
    std::pair<std::optional<std::string>, std::string> token(VoicePeer& p, const std::string& channel) {
        std::pair<std::optional<std::string>, std::string> out;
        bool done = false;
        p.voice.currentLogin()->requestToken(channel, kActionJoin, [&](std::optional<std::string> t, std::string e) {
            out = {t, e};
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return out;
    }
    // Gives the error of the join, or nothing if it succeeded. A timeout also gives nothing, but
    // is recorded as a failure by the EXPECT.
    std::optional<std::string> join(VoicePeer& p, const std::string& channel, const std::string& tok) {
        std::optional<std::string> out;
        bool done = false;
        p.voice.currentLogin()->channelSession({"quizbingo", channel, "local"}).beginConnect(true, true, false, tok,
                                                                                          [&](const std::optional<std::string>& e) {
                                                                                              out = e;
                                                                                              done = true;
                                                                                          });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return out;
    }

    // Declared before the peers, so the peers are destroyed while the server object still exists.
    ServerProcess server;
    std::vector<std::unique_ptr<VoicePeer>> peers;
};

TEST_F(VoiceProgram, AToneReachesTheRoomMatesOnlyFollowsMutesAndSpeech) {
    start();
    VoicePeer& ann = add("Ann");
    VoicePeer& bo = add("Bo");
    VoicePeer& cy = add("Cy");
    VoicePeer& dee = add("Dee");
    for (VoicePeer* p : {&ann, &bo, &cy}) enter(*p, "RoomA");
    enter(dee, "RoomB");
    // The three participants are Ann, Bo and Cy: a client's own entry is counted too. Waiting on
    // Bo's view makes sure he knows of Ann before her entry is looked up.
    ASSERT_TRUE(pumpUntil([&] { return bo.channel("RoomA") && bo.channel("RoomA")->participants().size() == 3; }));
    const std::string annAccount = "Ann-account";
    // This entry is kept and read again later, to follow her speech state as Bo sees it.
    auto annAtBo = bo.channel("RoomA")->participant(annAccount);
    ASSERT_TRUE(annAtBo);
    EXPECT_FALSE(annAtBo->speechDetected);

    ann.voice.setCaptureSource(std::make_shared<ToneSource>(440.0));
    ASSERT_TRUE(pumpUntil([&] {
        // There is no stream for a speaker until something of theirs has arrived, so each pointer
        // is tested before its frame count.
        const auto* s = cy.sink->stream(annAccount);
        return s && s->frames >= 50 && bo.sink->stream(annAccount) && bo.sink->stream(annAccount)->frames >= 50;
    }));
    for (VoicePeer* p : {&bo, &cy}) {
        const auto* s = p->sink->stream(annAccount);
        EXPECT_NEAR(estimateFrequency(s->recent), 440.0, 5.0) << p->name;
        // With the minimum of 50 frames received, at least 41 must be loud, which leaves room for
        // a few quiet ones.
        EXPECT_GT(s->loudFrames, 40u) << p->name;
    }
    EXPECT_TRUE(annAtBo->speechDetected);
    EXPECT_EQ(dee.sink->totalFrames(), 0u) << "a client of another room heard the tone";
    EXPECT_EQ(ann.sink->totalFrames(), 0u) << "a non-echo channel sent the talker's own voice back";

    // Cy mutes Ann for himself: Bo goes on hearing her.
    cy.channel("RoomA")->participant(annAccount)->setLocalMute(true);
    // Lets frames already on their way arrive before the counts are taken; otherwise a late one
    // could look like a leak through the mute.
    pumpFor(0.2);
    const auto cyBefore = cy.sink->stream(annAccount)->frames;
    const auto boBefore = bo.sink->stream(annAccount)->frames;
    pumpFor(0.6);
    EXPECT_EQ(cy.sink->stream(annAccount)->frames, cyBefore);
    // At least 20 more frames in 0.6 seconds shows that the tone still flows to Bo, without
    // depending on exact timing.
    EXPECT_GE(bo.sink->stream(annAccount)->frames, boBefore + 20);

    // Ann mutes her microphone: nothing more is sent and speech is no longer detected.
    ann.voice.inputDevices().Muted = true;
    ASSERT_TRUE(pumpUntil([&] { return !annAtBo->speechDetected; }, 3));
    // The count is taken only after Bo has seen the speech end, so frames sent before the mute are
    // already in it and the number must then stand still.
    const auto sent = ann.voice.framesSent();
    pumpFor(0.3);
    EXPECT_EQ(ann.voice.framesSent(), sent);
}

TEST_F(VoiceProgram, TokensGoOnlyToRoomMembersAndForgedOnesAreRefused) {
    start();
    VoicePeer& ann = add("Ann");
    VoicePeer& dee = add("Dee");
    enter(ann, "RoomA");
    enter(dee, "RoomB");
    const std::string roomA = voiceChannelName("RoomA");

    auto [none, why] = token(dee, roomA);
    EXPECT_FALSE(none) << "a player of another room got a token for this room's channel";
    // The reason is checked as well, because a request that got no answer would also return no
    // token, but with an empty error.
    EXPECT_NE(why.find("member"), std::string::npos) << why;

    // Dee's own token, its channel rewritten to Ann's room: the signature no longer matches.
    auto [mine, error] = token(dee, voiceChannelName("RoomB"));
    ASSERT_TRUE(mine) << error;
    std::string forged = *mine;
    const auto at = forged.find(voiceChannelName("RoomB"));
    // The rewrite needs the channel name to be readable inside the token. Without this check,
    // replace() would throw on a position that was not found.
    ASSERT_NE(at, std::string::npos);
    forged.replace(at, voiceChannelName("RoomB").size(), roomA);
    auto refused = join(dee, roomA, forged);
    ASSERT_TRUE(refused);
    // The wording matters: it shows that the join failed on the altered text and not for some
    // other reason.
    EXPECT_NE(refused->find("bad signature"), std::string::npos) << *refused;
    auto garbage = join(dee, roomA, "not a token");
    ASSERT_TRUE(garbage);
    // The one participant is Ann herself, so neither refused join put Dee into the channel.
    EXPECT_EQ(ann.channel("RoomA")->participants().size(), 1u);
}

TEST_F(VoiceProgram, AnExpiredTokenIsRefused) {
    // One second is enough for enter(), which uses each token as soon as it arrives.
    start({"--voice-token-lifetime", "1"});
    VoicePeer& ann = add("Ann");
    enter(ann, "RoomA");
    const std::string channel = voiceChannelName("RoomA");
    // Ann leaves the channel first, so that the join below is a new one that has to present its
    // token.
    ann.voice.currentLogin()->channelSession({"quizbingo", channel, "local"}).disconnect();
    // Either outcome of leaving is accepted: the channel session is gone, or it is still there but
    // disconnected.
    ASSERT_TRUE(pumpUntil([&] { return ann.channel("RoomA") == nullptr || ann.channel("RoomA")->textState() == ConnectionState::Disconnected; }));
    auto [tok, error] = token(ann, channel);
    ASSERT_TRUE(tok) << error;
    // The token was valid when issued; 1.2 seconds takes it past its lifetime of one second, so
    // age is the only thing that has changed.
    pumpFor(1.2);
    auto refused = join(ann, channel, *tok);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("expired"), std::string::npos) << *refused;
}

}  // namespace
}  // namespace qb::test
