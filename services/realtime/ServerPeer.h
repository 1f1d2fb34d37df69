#pragma once
// A connection as the server core keeps it, and what the two services need of the core.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/realtime/wire/Link.h"
#include "platform/realtime/wire/Messages.h"

namespace qb::server {

struct RoomState;

struct ServerPeer {
    enum class Stage : std::uint8_t { AwaitHello, Rooms, Chat, Voice, Closing };

    wire::PeerId id = 0;
    std::string address;
    std::string origin;  // what the per-address cap counts by
    double connectedAt = 0;
    Stage stage = Stage::AwaitHello;
    int faults = 0;
    bool turnedAway = false;  // refused at the door: its connection is dropped, not closed

    // From the hello.
    std::string appId;
    std::string appVersion;
    std::string region;
    std::string userId;  // assigned here; chat: from the rooms session its ticket names
    std::string nick;
    bool lobbyStats = false;
    std::string ticket;  // rooms: what a chat connection shows to take this identity

    // Rooms.
    bool inLobby = false;
    RoomState* room = nullptr;
    std::int32_t actor = 0;

    // Chat.
    std::vector<std::string> channels;  // in subscription order
    std::int32_t status = 0;
    bool hasStatusMessage = false;
    std::string statusMessage;
    // What this user may still send to others (messages, private messages, status), refilled
    // with time; a refusal is told once per run of refused sends.
    double chatBudget = 0;
    double chatBudgetAt = 0;
    bool chatRefusing = false;

    // Voice: the rooms session whose identity it took, and the login on it (one at a time).
    wire::PeerId voiceSession = 0;
    std::string voiceAccount;  // empty: not logged in
    std::string voiceDisplayName;
    std::uint32_t speaker = 0;
    std::vector<std::string> voiceChannels;  // joined, in join order
    double voiceBudget = 0;  // frames and lines, refilled with time like the chat's
    double voiceBudgetAt = 0;
    bool voiceRefusing = false;

    // Messages staged for this peer since the last flush, in order, and a hash of that order:
    // peers whose lists are alike (everyone in a room hearing the same calls) share packets.
    std::vector<std::uint32_t> outbox;
    std::uint64_t outboxHash = 0;
    bool queued = false;  // listed among the peers to flush
};

// The core as the services see it. A message for several peers is staged once and posted to
// each by reference, so a fan-out costs a reference per recipient, not a copy.
class PeerHost {
public:
    using MessageRef = std::uint32_t;
    static constexpr MessageRef kNoMessage = 0xFFFFFFFF;

    virtual ~PeerHost() = default;
    // Keeps an encoded message until the next flush; an empty one (an encoder refused it) is
    // logged and gives kNoMessage, which posting ignores.
    virtual MessageRef stage(wire::Bytes message) = 0;
    virtual void post(ServerPeer& peer, MessageRef message) = 0;
    // The same message to many peers (all of a room, say), skipping one of them.
    virtual void postAll(const std::vector<ServerPeer*>& peers, MessageRef message, const ServerPeer* except = nullptr) = 0;
    void post(ServerPeer& peer, wire::Bytes message) { post(peer, stage(std::move(message))); }
    // A protocol fault: logged, counted, and the peer is disconnected after repeated faults.
    virtual void fault(ServerPeer& peer, const char* reason) = 0;
    virtual spdlog::logger& log() = 0;
    virtual void countDeliveries(std::uint64_t n) = 0;
    virtual void countChatRefused() = 0;
    // The core's clock (seconds), as last ticked.
    virtual double now() const = 0;
    // A connection by id, or none.
    virtual ServerPeer* peer(wire::PeerId id) = 0;
};

}  // namespace qb::server
