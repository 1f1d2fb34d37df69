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

void enetSend(ENetPeer* peer, const std::vector<std::uint8_t>& packet) {
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE);
    if (p && enet_peer_send(peer, 0, p) != 0) enet_packet_destroy(p);
}
}  // namespace

EnetServerLink::EnetServerLink(const EnetServerOptions& options) : maxWaitingBytes_(options.maxWaitingBytes) {
    if (!ensureEnet()) return;
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, options.bind.c_str()) != 0) return;
    address.port = options.port;
    host_ = enet_host_create(&address, std::clamp<std::size_t>(options.maxPeers, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID), 1, 0, 0);
    if (!host_) return;
    host_->maximumPacketSize = kMaxPacket;
    host_->maximumWaitingData = options.maxWaitingBytes;
    ENetAddress bound{};
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : options.port;
}

EnetServerLink::~EnetServerLink() {
    if (!host_) return;
    for (auto& [id, p] : peers_) enet_peer_disconnect_now(p.peer, kEnetByeData);
    enet_host_flush(host_);
    enet_host_destroy(host_);
}

bool EnetServerLink::ready(const Peer& p) const { return p.waiting.empty() && enet_list_empty(&p.peer->outgoingCommands); }

void EnetServerLink::hold(PeerId id, Peer& p, std::vector<std::uint8_t> packet) {
    if (p.waiting.empty()) holding_.push_back(id);
    p.waitingBytes += packet.size();
    p.waiting.push_back(std::move(packet));
    if (p.waitingBytes > maxWaitingBytes_) {
        // It does not read what it is sent; nothing good comes of keeping more for it.
        setId(p.peer, 0);
        enet_peer_disconnect_now(p.peer, 0);
        overflowed_.push_back(id);
        peers_.erase(id);
    }
}

void EnetServerLink::release(Peer& p) {
    if (p.waiting.size() == 1) {
        enetSend(p.peer, p.waiting.front());
    } else {
        PacketBuilder merged;
        for (const auto& packet : p.waiting) {
            PacketReader r(packet);
            std::span<const std::uint8_t> m;
            while (r.next(m)) merged.add(m);
        }
        for (const auto& packet : merged.take()) enetSend(p.peer, packet);
    }
    p.waiting.clear();
    p.waitingBytes = 0;
}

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
    if (ready(it->second)) enetSend(it->second.peer, packet);
    else hold(peer, it->second, std::move(packet));
}

void EnetServerLink::sendShared(const std::vector<PeerId>& peers, const std::vector<std::uint8_t>& packet) {
    // One buffer for every peer that can take it now: ENet counts its references and frees it
    // after the last send.
    ENetPacket* shared = nullptr;
    for (PeerId id : peers) {
        auto it = peers_.find(id);
        if (it == peers_.end()) continue;
        Peer& p = it->second;
        if (!ready(p)) {
            hold(id, p, packet);
            continue;
        }
        if (!shared) shared = enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE);
        if (shared) enet_peer_send(p.peer, 0, shared);
    }
    if (shared && shared->referenceCount == 0) enet_packet_destroy(shared);
}

void EnetServerLink::close(PeerId peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    if (!p.waiting.empty()) release(p);
    setId(p.peer, 0);  // its disconnect event is not reported
    enet_peer_disconnect_later(p.peer, kEnetByeData);
    peers_.erase(it);
}

void EnetServerLink::setTimeout(PeerId peer, std::uint32_t ms) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    const std::uint32_t minimum = std::max<std::uint32_t>(ms / 2, 1000);
    enet_peer_timeout(it->second.peer, ENET_PEER_TIMEOUT_LIMIT, minimum, std::max(ms, minimum));
}

std::optional<ServerEvent> EnetServerLink::poll(int timeoutMs) {
    if (!host_) return std::nullopt;
    if (!overflowed_.empty()) {
        PeerId id = overflowed_.back();
        overflowed_.pop_back();
        return ServerEvent{ServerEvent::Kind::Closed, id, {}, {}, CloseReason::Timeout};
    }
    ENetEvent ev;
    int r = enet_host_check_events(host_, &ev);
    if (r == 0 && timeoutMs >= 0) r = enet_host_service(host_, &ev, static_cast<enet_uint32>(timeoutMs));
    while (r > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                PeerId id = nextId_++;
                if (nextId_ == 0) nextId_ = 1;
                setId(ev.peer, id);
                peers_[id].peer = ev.peer;
                char ip[64] = "?";
                enet_address_get_host_ip(&ev.peer->address, ip, sizeof ip);
                return ServerEvent{ServerEvent::Kind::Connected, id, {}, std::string(ip) + ":" + std::to_string(ev.peer->address.port),
                                   CloseReason::None};
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                PeerId id = idOf(ev.peer);
                if (id != 0) {
                    ServerEvent out{ServerEvent::Kind::Data, id, {}, {}, CloseReason::None};
                    out.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                    return out;
                }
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
        r = enet_host_check_events(host_, &ev);
    }
    return std::nullopt;
}

void EnetServerLink::flush() {
    if (!host_) return;
    drain();
    enet_host_flush(host_);
}

}  // namespace qb::wire
