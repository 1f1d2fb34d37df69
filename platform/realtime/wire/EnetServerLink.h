#pragma once
// The server's end over ENet: one host bound to an address and port, reliable packets on
// channel 0. Peers get ids of their own that are never reused, so a late event for a peer that
// left cannot be taken for a newcomer in the same slot.
//
// A peer whose ENet queue has not drained yet (its reliable window is full) gets nothing more
// queued in ENet: its packets wait here and leave merged into as few packets as the size limit
// allows once the queue is empty. ENet scans its whole queue on every service, so a long queue
// costs CPU for every packet; merged packets cost it once. A peer that lets more than
// maxWaitingBytes pile up is disconnected.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/realtime/wire/Link.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace qb::wire {

struct EnetServerOptions {
    std::string bind = "127.0.0.1";  // "0.0.0.0" opens every interface
    std::uint16_t port = 7350;       // 0: any free port
    std::size_t maxPeers = 1024;
    std::size_t maxWaitingBytes = 4 * 1024 * 1024;  // per peer, undelivered fragments included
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
    void setTimeout(PeerId peer, std::uint32_t ms) override;
    std::optional<ServerEvent> poll(int timeoutMs) override;
    void flush() override;
    std::size_t peerCount() const { return peers_.size(); }

private:
    struct Peer {
        ENetPeer* peer = nullptr;
        std::vector<std::vector<std::uint8_t>> waiting;
        std::size_t waitingBytes = 0;
    };
    bool ready(const Peer& p) const;
    void hold(PeerId id, Peer& p, std::vector<std::uint8_t> packet);
    void release(Peer& p);  // sends what waits, merged
    void drain();           // releases every peer whose queue has emptied

    ENetHost* host_ = nullptr;
    std::uint16_t port_ = 0;
    std::size_t maxWaitingBytes_;
    PeerId nextId_ = 1;
    std::unordered_map<PeerId, Peer> peers_;
    std::vector<PeerId> holding_;         // peers with packets waiting here
    std::vector<PeerId> overflowed_;      // disconnected for piling up; reported by poll()
};

}  // namespace qb::wire
