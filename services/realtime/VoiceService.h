#pragma once
// Voice channels with per-channel text lines, and the tokens that open them. A voice connection
// takes the identity of its App's room session (it shows that session's ticket at hello); it
// asks for a token, logs in with it under a fresh account name, and joins channels with a token
// each. A join token is granted only to the session of a member of the room whose voice channel
// it names, so nobody listens in on a room he is not in. Tokens are signed with a key that only
// this service holds and expire after the token lifetime.
//
// Audio frames are relayed, not decoded: each goes to every other member of the channel whose
// audio is connected (to the sender too in an echo channel). Text lines go to every member whose
// text is connected, the sender's own line included, with the service's line id and time.
//
// Error policy: a malformed message is a protocol fault of its sender (PeerHost::fault); a
// request that is well formed but not allowed gets an OpFailed to its sender alone. Frames and
// lines over the sender's budget are dropped and counted; the sender hears of it once per run.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/voice/VoiceWire.h"
#include "services/realtime/ServerPeer.h"

namespace qb::server {

struct VoiceMember {
    ServerPeer* peer = nullptr;
    bool audio = false;
    bool text = false;
};

struct VoiceChannel {
    std::string name;
    std::uint32_t id = 0;
    voice::ChannelType type = voice::ChannelType::NonPositional;
    std::vector<VoiceMember> members;  // join order
};

struct VoiceConfig {
    std::string tokenKey;          // empty: a random key for this run
    double tokenLifetime = 90;     // seconds
    double frameRate = 60;         // frames a login may send per second, on average
    double frameBurst = 120;
    double lineRate = 5;           // text lines per second
};

struct VoiceStats {
    std::uint64_t framesIn = 0;
    std::uint64_t framesRelayed = 0;  // frame deliveries
    std::uint64_t framesDropped = 0;  // over budget, or into a channel not transmitting into
    std::uint64_t tokensGranted = 0;
    std::uint64_t tokensRefused = 0;
    std::uint64_t loginsRefused = 0;
    std::uint64_t joinsRefused = 0;
};

class VoiceService {
public:
    VoiceService(PeerHost& host, VoiceConfig config);

    void welcome(ServerPeer& peer);
    void handle(ServerPeer& peer, wire::Msg kind, wire::WireReader& r);
    void remove(ServerPeer& peer);

    const VoiceStats& stats() const { return stats_; }
    std::size_t channelCount() const { return channels_.size(); }

private:
    void tokenRequest(ServerPeer& peer, wire::WireReader& r);
    void login(ServerPeer& peer, wire::WireReader& r);
    void logout(ServerPeer& peer, bool reply);
    void join(ServerPeer& peer, wire::WireReader& r);
    void leave(ServerPeer& peer, wire::WireReader& r);
    void sendText(ServerPeer& peer, wire::WireReader& r);
    void audio(ServerPeer& peer, wire::WireReader& r);
    // Disconnects audio and/or text of the peer in the channel; out of it when neither is left.
    void disconnect(ServerPeer& peer, VoiceChannel& ch, bool audio, bool text);
    VoiceMember* member(VoiceChannel& ch, const ServerPeer& peer);
    void announce(VoiceChannel& ch, const VoiceMember& m, const ServerPeer* except);
    void failed(ServerPeer& peer, wire::Msg op, std::uint16_t code, const std::string& message);
    bool spend(ServerPeer& peer, double cost);
    std::string realmKey(const ServerPeer& peer, const std::string& channel) const;
    // The voice channel of the room the peer's session is in; empty when it is in none.
    std::string roomChannelOf(const ServerPeer& peer);
    std::int64_t clockMs() const;

    PeerHost& host_;
    VoiceConfig config_;
    std::map<std::string, std::unique_ptr<VoiceChannel>, std::less<>> channels_;  // by realm and name
    std::map<std::uint32_t, VoiceChannel*> byId_;
    std::map<std::string, ServerPeer*, std::less<>> accounts_;  // logged-in accounts
    std::uint32_t nextChannelId_ = 1;
    std::uint32_t nextSpeaker_ = 1;
    std::uint64_t nextLine_ = 1;
    VoiceStats stats_;
};

}  // namespace qb::server
