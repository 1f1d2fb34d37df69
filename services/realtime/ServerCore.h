#pragma once
// The room and chat services behind any transport. The core is fed connection events and
// packets, and sends what it has batched when flushed; it never blocks, keeps no thread and
// knows nothing of sockets. One flush sends each peer everything queued for it since the last
// one as few packets as the size limit allows.
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/realtime/wire/Link.h"
#include "services/realtime/ChatService.h"
#include "services/realtime/RoomService.h"
#include "services/realtime/ServerPeer.h"
#include "services/realtime/VoiceService.h"

namespace qb::server {

struct ServerConfig {
    std::uint64_t seed = 0;          // for user ids; 0: from the system's random device
    double helloTimeout = 10;        // seconds a new connection may take to say hello
    std::size_t maxPeers = 4096;
    std::uint32_t minTimeoutMs = 10000;  // bounds for the keep-alive a client asks for
    std::uint32_t maxTimeoutMs = 120000;
    std::size_t maxEventsPerServe = 20000;  // serve() flushes at least this often
    // Connections at once from one address (those still to say hello included); beyond it a
    // newcomer from there is refused while other addresses still get in.
    std::size_t maxPeersPerAddress = 64;
    // A realm's lobby hears of room list changes, and its peers of lobby statistics, at most
    // once per this many seconds, however often rooms change.
    double roomListInterval = 0.25;
    // What one chat user may send to others: a message costs 1 and 1 more per whole KiB of text, a
    // private message or status the same; chatRate comes back per second, up to chatBurst.
    double chatRate = 5;
    double chatBurst = 20;
    VoiceConfig voice;
};

struct ServerStats {
    std::uint64_t connects = 0;
    std::uint64_t disconnects = 0;
    std::uint64_t messagesIn = 0;
    std::uint64_t packetsOut = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t deliveries = 0;  // calls and chat messages handed to a recipient
    std::uint64_t faults = 0;
    std::uint64_t faultDisconnects = 0;
    std::uint64_t refused = 0;
    std::uint64_t refusedByAddress = 0;  // of refused: over the per-address cap
    std::uint64_t chatRefused = 0;       // chat sends over the sender's budget
};

class ServerCore final : private PeerHost {
public:
    explicit ServerCore(ServerConfig config = {}, std::shared_ptr<spdlog::logger> log = nullptr);
    ~ServerCore() override;
    ServerCore(const ServerCore&) = delete;
    ServerCore& operator=(const ServerCore&) = delete;

    void handle(const wire::ServerEvent& ev);
    // origin: what the per-address cap counts by; the address when empty.
    void connected(wire::PeerId peer, const std::string& address, const std::string& origin = {});
    void received(wire::PeerId peer, std::span<const std::uint8_t> packet);
    void closed(wire::PeerId peer, wire::CloseReason why);
    // Advances the core's clock (seconds, any origin): drops connections that never said hello.
    void tick(double now);
    // Sends every batch that waits, then the closes that wait behind them.
    void flush(wire::PeerOutput& out);
    // One round of a server loop: the events one read of the transport brings (the first
    // waited for up to waitMs), then tick and flush.
    void serve(wire::ServerLink& link, double now, int waitMs);

    const ServerStats& stats() const { return stats_; }
    std::size_t peerCount() const { return peers_.size(); }
    std::size_t roomCount() const { return rooms_.roomCount(); }
    std::vector<RoomSummary> rooms() const { return rooms_.rooms(); }
    std::size_t channelCount() const { return chat_.channelCount(); }
    const VoiceStats& voiceStats() const { return voice_.stats(); }
    std::size_t voiceChannelCount() const { return voice_.channelCount(); }
    std::size_t peersFrom(const std::string& origin) const;
    spdlog::logger& log() override { return *log_; }

private:
    MessageRef stage(wire::Bytes message) override;
    void post(ServerPeer& peer, MessageRef message) override;
    void postAll(const std::vector<ServerPeer*>& peers, MessageRef message, const ServerPeer* except) override;
    using PeerHost::post;
    void fault(ServerPeer& peer, const char* reason) override;
    void countDeliveries(std::uint64_t n) override { stats_.deliveries += n; }
    double now() const override { return now_; }
    void countChatRefused() override { ++stats_.chatRefused; }
    ServerPeer* peer(wire::PeerId id) override;

    void hello(ServerPeer& peer, wire::WireReader& r);
    void refuse(ServerPeer& peer, wire::RefuseCode code, const std::string& message);
    void disconnect(ServerPeer& peer);  // out of every service; closed at the next flush
    std::string newUserId();
    std::string newTicket();
    void forget(wire::PeerId id);  // the peer's record and what counts it goes
    const char* serviceName(const ServerPeer& p) const;

    ServerConfig config_;
    std::shared_ptr<spdlog::logger> log_;
    std::mt19937_64 rng_;
    double now_ = 0;
    // No peer still to say hello connected before this (infinity: none waits).
    double oldestAwaitingHello_ = std::numeric_limits<double>::infinity();
    std::unordered_map<wire::PeerId, std::unique_ptr<ServerPeer>> peers_;
    std::vector<wire::PeerId> outQueue_;  // peers with something to send, first queued first
    std::vector<wire::Bytes> staged_;     // messages posted since the last flush
    std::vector<wire::PeerId> closeQueue_;
    std::vector<std::pair<wire::PeerId, std::uint32_t>> timeouts_;  // to hand to the transport
    std::unordered_map<std::string, wire::PeerId> userIds_;
    std::unordered_map<std::string, wire::PeerId> tickets_;  // rooms sessions by ticket
    std::unordered_map<std::string, std::size_t> perOrigin_;
    RoomService rooms_;
    ChatService chat_;
    VoiceService voice_;
    ServerStats stats_;
};

}  // namespace qb::server
