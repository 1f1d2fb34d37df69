#pragma once
// The server's end over ENet: one host bound to an address and port, reliable packets on
// channel 0. Peers get ids of their own that are never reused, so a late event for a peer that
// left cannot be taken for a newcomer in the same slot.
//
// A peer whose ENet queue has not drained yet (its reliable window is full) gets nothing more
// queued in ENet: its packets wait here and leave merged into as few packets as the size limit
// allows once the queue is empty. ENet scans its whole queue on every service, so a long queue
// costs CPU for every packet; merged packets cost it once.
//
// A packet sent to many peers is one buffer, counted by reference, whether it waits here or in
// ENet's queues (ENet is handed the buffer, not a copy): a hundred peers that stop reading
// hold one copy of what the room says, not a hundred. A peer that lets more than
// maxWaitingBytes pile up is cut off, and while everything queued for all peers together is
// over maxQueuedBytes, the peer with the most waiting is cut off; either is reported as a
// close for Overflow, not as a timeout.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/realtime/wire/Link.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace qb::wire {

struct EnetServerOptions {
    std::string bind = "127.0.0.1";  // "0.0.0.0" opens every interface
    std::uint16_t port = 7350;       // 0: any free port
    std::size_t maxPeers = 1024;
    std::size_t maxWaitingBytes = 4 * 1024 * 1024;   // per peer, undelivered fragments included
    std::size_t maxQueuedBytes = 256 * 1024 * 1024;  // for all peers, each shared buffer once
};

class EnetServerLink final : public ServerLink {
public:
    explicit EnetServerLink(const EnetServerOptions& options);
    ~EnetServerLink() override;
    EnetServerLink(const EnetServerLink&) = delete;
    EnetServerLink& operator=(const EnetServerLink&) = delete;

    bool ok() const { return host_ != nullptr; }
    std::uint16_t port() const { return port_; }  // the bound port

    void send(PeerId peer, std::vector<std::uint8_t> packet) override;
    void sendShared(const std::vector<PeerId>& peers, const std::vector<std::uint8_t>& packet) override;
    void close(PeerId peer) override;
    void drop(PeerId peer) override;
    void setTimeout(PeerId peer, std::uint32_t ms) override;
    std::optional<ServerEvent> poll(int timeoutMs) override;
    void flush() override;
    std::size_t peerCount() const { return peers_.size(); }
    // Bytes of every buffer still queued for some peer, here or in ENet, each counted once.
    std::size_t queuedBytes() const { return *queued_; }

private:
    using Body = std::shared_ptr<const std::vector<std::uint8_t>>;
    struct Peer {
        ENetPeer* peer = nullptr;
        std::vector<Body> waiting;
        std::size_t waitingBytes = 0;
    };
    Body body(std::vector<std::uint8_t> bytes);
    ENetPacket* packetOf(const Body& body);  // ENet's packet over the buffer itself
    bool ready(const Peer& p) const;
    void hold(PeerId id, Peer& p, Body body);
    void release(Peer& p);  // sends what waits, merged
    void drain();           // releases every peer whose queue has emptied
    void cut(PeerId id);    // disconnected for piling up; reported by poll()
    void enforceTotal();

    // Declared first: the buffers' deleters count down into it until the host is gone.
    std::shared_ptr<std::size_t> queued_ = std::make_shared<std::size_t>(0);
    ENetHost* host_ = nullptr;
    std::uint16_t port_ = 0;
    std::size_t maxWaitingBytes_;
    std::size_t maxQueuedBytes_;
    PeerId nextId_ = 1;
    std::unordered_map<PeerId, Peer> peers_;
    std::vector<PeerId> holding_;         // peers with packets waiting here
    std::vector<PeerId> overflowed_;      // disconnected for piling up; reported by poll()
};

}  // namespace qb::wire
