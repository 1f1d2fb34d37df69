/*
 * Runs one client connection over an ENet host with a single peer, moved along only by poll(). The
 * constructor starts the connect and leaves host_ or peer_ null on failure, which the first poll()
 * turns into a close event. After that poll() maps ENet's events to link events and ends with one
 * Closed, whose reason comes from the connected_ and closing_ flags. Once closed_ is set, send()
 * and close() do nothing.
 */
#include "platform/realtime/wire/EnetClientLink.h"

#include <enet/enet.h>

#include <algorithm>
#include <mutex>

#include "platform/realtime/wire/Protocol.h"

namespace qb::wire {

bool ensureEnet() {
    static std::once_flag once;
    static bool ok = false;
    // call_once makes concurrent first callers wait for the one attempt, and its result is kept: a
    // failed start is not tried again.
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

namespace {
// ENet may give up between minimum and maximum, depending on its retries. 10000 ms gives 5000 and
// 10000; 600 ms gives 1000 for both, since the floor also lifts the maximum.
void applyTimeout(ENetPeer* peer, std::uint32_t ms) {
    const std::uint32_t minimum = std::max<std::uint32_t>(ms / 2, 1000);
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, minimum, std::max(ms, minimum));
}
}  // namespace

EnetClientLink::EnetClientLink(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs, const std::string& from)
    : timeoutMs_(timeoutMs) {
    if (!ensureEnet()) return;
    ENetAddress local{};
    if (!from.empty() && enet_address_set_host_ip(&local, from.c_str()) != 0) return;
    host_ = enet_host_create(from.empty() ? nullptr : &local, 1, 1, 0, 0);
    if (!host_) return;
    host_->maximumPacketSize = kMaxPacket;
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) return;
    address.port = port;
    peer_ = enet_host_connect(host_, &address, 1, 0);
    if (peer_) applyTimeout(peer_, timeoutMs_);
}

EnetClientLink::~EnetClientLink() {
    // The peer lives inside the host, so the goodbye must go out before the host is destroyed.
    if (peer_ && !closed_) {
        enet_peer_disconnect_now(peer_, kEnetByeData);
        peer_ = nullptr;
    }
    if (host_) {
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }
}

void EnetClientLink::send(std::vector<std::uint8_t> packet) {
    if (!peer_ || closing_ || closed_) return;
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet only after a successful send; on failure it is still ours to free.
    if (p && enet_peer_send(peer_, 0, p) != 0) enet_packet_destroy(p);
}

std::optional<LinkEvent> EnetClientLink::poll() {
    // Checked before closed_, because close() sets both for a link that never connected, and the
    // close would otherwise go unreported.
    if (pending_) {
        CloseReason why = *pending_;
        pending_.reset();
        return LinkEvent{LinkEvent::Kind::Closed, {}, why};
    }
    if (closed_) return std::nullopt;
    if (!host_ || !peer_) {
        closed_ = true;
        return LinkEvent{LinkEvent::Kind::Closed, {}, CloseReason::ConnectFailed};
    }
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected_ = true;
                return LinkEvent{LinkEvent::Kind::Connected, {}, CloseReason::None};
            case ENET_EVENT_TYPE_RECEIVE: {
                LinkEvent out{LinkEvent::Kind::Data, {}, CloseReason::None};
                out.data = std::make_shared<const std::vector<std::uint8_t>>(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                // The owner hears no data after its close, but the loop must go on to reach the
                // disconnect event.
                if (closing_) continue;
                return out;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                closed_ = true;
                peer_ = nullptr;
                // The order of the tests matters: a local close wins over all else, and a
                // disconnect before any connect is a failed connect whatever its data.
                CloseReason why = closing_                   ? CloseReason::LocalClose
                                  : !connected_              ? CloseReason::ConnectFailed
                                  : ev.data == kEnetByeData  ? CloseReason::RemoteClose
                                                             : CloseReason::Timeout;
                return LinkEvent{LinkEvent::Kind::Closed, {}, why};
            }
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
    return std::nullopt;
}

void EnetClientLink::flush() {
    if (host_) enet_host_flush(host_);
}

void EnetClientLink::close() {
    if (!peer_ || closing_ || closed_) return;
    closing_ = true;
    if (connected_) {
        enet_peer_disconnect_later(peer_, kEnetByeData);
    } else {
        // A reset raises no ENet event, so the close is left in pending_ for the next poll().
        enet_peer_reset(peer_);
        peer_ = nullptr;
        closed_ = true;
        pending_ = CloseReason::LocalClose;
    }
}

void EnetClientLink::setTimeout(std::uint32_t ms) {
    timeoutMs_ = ms;
    if (peer_) applyTimeout(peer_, ms);
}

}  // namespace qb::wire
