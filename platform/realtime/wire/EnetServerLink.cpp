/*
 * Serves many ENet peers from one host, with a waiting list of its own for each peer that ENet
 * cannot take more for yet. A packet becomes a counted shared buffer and goes straight to ENet
 * when ready() allows it, else to hold(). The owner must call flush() regularly: it releases the
 * lists whose ENet queue has emptied, cuts peers while the total is over its limit, and pushes to
 * the wire. Peers are known by the id stored in ENet's peer data, where 0 means that nothing more
 * is reported for that peer.
 */
#include "platform/realtime/wire/EnetServerLink.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

#include "platform/realtime/wire/EnetClientLink.h"
#include "platform/realtime/wire/PacketBuilder.h"
#include "platform/realtime/wire/Protocol.h"

namespace qb::wire {

namespace {
PeerId idOf(ENetPeer* p) { return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(p->data)); }
void setId(ENetPeer* p, PeerId id) { p->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }

using SharedBuffer = std::shared_ptr<const std::vector<std::uint8_t>>;
// ENet calls this when it frees the packet; deleting the pointer made in packetOf() gives back
// that packet's hold on the buffer.
void ENET_CALLBACK releaseBuffer(ENetPacket* packet) { delete static_cast<SharedBuffer*>(packet->userData); }

void enetSend(ENetPeer* peer, ENetPacket* packet) {
    // A refused packet that no queue refers to is still ours, and destroying it also releases its
    // buffer.
    if (packet && enet_peer_send(peer, 0, packet) != 0 && packet->referenceCount == 0) enet_packet_destroy(packet);
}
}  // namespace

EnetServerLink::EnetServerLink(const EnetServerOptions& options)
    : maxWaitingBytes_(options.maxWaitingBytes), maxQueuedBytes_(options.maxQueuedBytes) {
    if (!ensureEnet()) return;
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, options.bind.c_str()) != 0) return;
    address.port = options.port;
    // A maxPeers of 0 becomes 1, and a value above ENet's own limit is lowered to it, as ENet
    // refuses to create a larger host.
    host_ = enet_host_create(&address, std::clamp<std::size_t>(options.maxPeers, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID), 1, 0, 0);
    if (!host_) return;
    host_->maximumPacketSize = kMaxPacket;
    host_->maximumWaitingData = options.maxWaitingBytes;
    ENetAddress bound{};
    // With port 0 the system picks one, so the socket is asked which it got.
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : options.port;
}

EnetServerLink::~EnetServerLink() {
    if (!host_) return;
    for (auto& [id, p] : peers_) enet_peer_disconnect_now(p.peer, kEnetByeData);
    enet_host_flush(host_);
    enet_host_destroy(host_);
}

// Adds the bytes to the total once, however many peers share the buffer; the deleter takes them
// off when the last reference goes. The counter is held weakly, so a buffer that outlives the link
// finds it gone and skips the subtraction.
EnetServerLink::Body EnetServerLink::body(std::vector<std::uint8_t> bytes) {
    *queued_ += bytes.size();
    std::weak_ptr<std::size_t> counter = queued_;
    return Body(new std::vector<std::uint8_t>(std::move(bytes)), [counter](const std::vector<std::uint8_t>* b) {
        if (auto c = counter.lock()) *c -= b->size();
        delete b;
    });
}

ENetPacket* EnetServerLink::packetOf(const Body& b) {
    // ENet reads the bytes where they are; the packet holds a reference until ENet frees it.
    ENetPacket* p = enet_packet_create(b->data(), b->size(), ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_NO_ALLOCATE);
    if (!p) return nullptr;
    p->userData = new SharedBuffer(b);
    p->freeCallback = releaseBuffer;
    return p;
}

// Waiting packets count too: one sent directly while others wait would overtake them and break the
// order.
bool EnetServerLink::ready(const Peer& p) const { return p.waiting.empty() && enet_list_empty(&p.peer->outgoingCommands); }

// Erasing the entry frees its waiting list and ends every reference to that Peer, so callers must
// not touch it afterwards. The id may stay in holding_ until drain() skips it.
void EnetServerLink::cut(PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    // It does not read what it is sent; nothing good comes of keeping more for it.
    setId(it->second.peer, 0);
    enet_peer_disconnect_now(it->second.peer, 0);
    overflowed_.push_back(id);
    peers_.erase(it);
}

void EnetServerLink::hold(PeerId id, Peer& p, Body b) {
    // Only the first waiting packet adds the id, so a peer is listed once.
    if (p.waiting.empty()) holding_.push_back(id);
    p.waitingBytes += b->size();
    p.waiting.push_back(std::move(b));
    // Must stay last, since cut() destroys p.
    if (p.waitingBytes > maxWaitingBytes_) cut(id);
}

void EnetServerLink::enforceTotal() {
    // Each round cuts one peer, but a buffer shared with others still counts until its last holder
    // lets go, so several rounds may be needed.
    while (*queued_ > maxQueuedBytes_) {
        PeerId worst = 0;
        std::size_t most = 0;
        for (PeerId id : holding_) {
            auto it = peers_.find(id);
            if (it != peers_.end() && it->second.waitingBytes > most) {
                most = it->second.waitingBytes;
                worst = id;
            }
        }
        if (worst == 0) return;  // all of it is on its way in ENet's queues
        cut(worst);
    }
}

void EnetServerLink::release(Peer& p) {
    // Small packets leave merged (copied once, for this peer); large ones as the shared buffer.
    constexpr std::size_t kShareAbove = 4096;
    PacketBuilder merged;
    auto sendMerged = [&] {
        for (auto& packet : merged.take()) enetSend(p.peer, packetOf(body(std::move(packet))));
    };
    // Order is kept by sending the gathered small packets before each large one. Waiting sizes of
    // 100, 200, 9000 and 50 leave as the first two merged, the 9000 as it is, then the 50. A
    // packet waiting alone has nothing to merge with and is not copied.
    for (const Body& b : p.waiting) {
        if (b->size() > kShareAbove || p.waiting.size() == 1) {
            sendMerged();
            enetSend(p.peer, packetOf(b));
            continue;
        }
        PacketReader r(*b);
        std::span<const std::uint8_t> m;
        while (r.next(m)) merged.add(m);
    }
    sendMerged();
    p.waiting.clear();
    p.waitingBytes = 0;
}

// Compacts holding_ in place: keep never passes the entry being read. If 3, 5 and 8 are listed and
// only the queue of 5 has emptied, 5 is released and 3 and 8 remain.
void EnetServerLink::drain() {
    std::size_t keep = 0;
    for (PeerId id : holding_) {
        auto it = peers_.find(id);
        if (it == peers_.end()) continue;
        Peer& p = it->second;
        if (p.waiting.empty()) continue;
        if (enet_list_empty(&p.peer->outgoingCommands)) release(p);
        else holding_[keep++] = id;
    }
    holding_.resize(keep);
}

void EnetServerLink::send(PeerId peer, std::vector<std::uint8_t> packet) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Body b = body(std::move(packet));
    if (ready(it->second)) enetSend(it->second.peer, packetOf(b));
    else hold(peer, it->second, std::move(b));
}

void EnetServerLink::sendShared(const std::vector<PeerId>& peers, const std::vector<std::uint8_t>& packet) {
    // One buffer for every peer, those that take it now and those it waits for: ENet counts
    // the references of its packet, the buffer those of ENet's packet and of the waiting lists.
    Body b;
    ENetPacket* shared = nullptr;
    for (PeerId id : peers) {
        auto it = peers_.find(id);
        if (it == peers_.end()) continue;
        Peer& p = it->second;
        // The one copy is made at the first peer still connected, so a list of departed peers
        // costs nothing.
        if (!b) b = body(packet);
        if (!ready(p)) {
            // This may cut the peer, so p is not used after it.
            hold(id, p, b);
            continue;
        }
        if (!shared) shared = packetOf(b);
        // A failed send takes no reference; the check after the loop frees the packet if no peer
        // took it.
        if (shared) enet_peer_send(p.peer, 0, shared);
    }
    if (shared && shared->referenceCount == 0) enet_packet_destroy(shared);
}

void EnetServerLink::close(PeerId peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    // Erasing the peer would discard its waiting packets, so they are handed to ENet first,
    // whatever its queue holds.
    if (!p.waiting.empty()) release(p);
    setId(p.peer, 0);  // its disconnect event is not reported
    enet_peer_disconnect_later(p.peer, kEnetByeData);
    peers_.erase(it);
}

void EnetServerLink::drop(PeerId peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    if (!p.waiting.empty()) release(p);
    // Out once (the refusal, say), then the slot is free whether or not it arrives.
    enet_host_flush(host_);
    setId(p.peer, 0);
    enet_peer_disconnect_now(p.peer, kEnetByeData);
    peers_.erase(it);
}

void EnetServerLink::setTimeout(PeerId peer, std::uint32_t ms) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    // A timeout of 1500 gives a minimum of 1000 and a maximum of 1500.
    const std::uint32_t minimum = std::max<std::uint32_t>(ms / 2, 1000);
    enet_peer_timeout(it->second.peer, ENET_PEER_TIMEOUT_LIMIT, minimum, std::max(ms, minimum));
}

std::optional<ServerEvent> EnetServerLink::poll(int timeoutMs) {
    if (!host_) return std::nullopt;
    // Cuts raise no ENet event, so they are reported here, one per call and ahead of anything from
    // the network.
    if (!overflowed_.empty()) {
        PeerId id = overflowed_.back();
        overflowed_.pop_back();
        return ServerEvent{ServerEvent::Kind::Closed, id, {}, {}, CloseReason::Overflow};
    }
    ENetEvent ev;
    int r = enet_host_check_events(host_, &ev);
    if (r == 0 && timeoutMs >= 0) r = enet_host_service(host_, &ev, static_cast<enet_uint32>(timeoutMs));
    while (r > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                PeerId id = nextId_++;
                // After a wrap 0 is skipped, since it marks a peer without an id.
                if (nextId_ == 0) nextId_ = 1;
                setId(ev.peer, id);
                peers_[id].peer = ev.peer;
                char ip[64] = "?";
                enet_address_get_host_ip(&ev.peer->address, ip, sizeof ip);
                return ServerEvent{ServerEvent::Kind::Connected, id, {}, std::string(ip) + ":" + std::to_string(ev.peer->address.port),
                                   CloseReason::None, ip};
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                PeerId id = idOf(ev.peer);
                if (id != 0) {
                    ServerEvent out{ServerEvent::Kind::Data, id, {}, {}, CloseReason::None};
                    out.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                    return out;
                }
                // Data from a peer already let go is not reported, but the packet must still be
                // freed.
                enet_packet_destroy(ev.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                PeerId id = idOf(ev.peer);
                setId(ev.peer, 0);
                if (id != 0 && peers_.erase(id) > 0) {
                    CloseReason why = ev.data == kEnetByeData ? CloseReason::RemoteClose : CloseReason::Timeout;
                    return ServerEvent{ServerEvent::Kind::Closed, id, {}, {}, why};
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE: break;
        }
        // Only events already received are looked at here, so skipped ones do not make the call
        // wait a second time.
        r = enet_host_check_events(host_, &ev);
    }
    return std::nullopt;
}

void EnetServerLink::flush() {
    if (!host_) return;
    // Draining first takes peers that can receive again off the list, so enforceTotal() picks only
    // among those still blocked.
    drain();
    enforceTotal();
    enet_host_flush(host_);
}

}  // namespace qb::wire
