#include "bench/realtime/BareBroadcast.h"

#include <enet/enet.h>

#include <span>
#include <unordered_map>

namespace bench {

// Frames: [u8 to-others][u16 length][bytes] ... in one packet.
namespace {
void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) { out.insert(out.end(), frame.begin(), frame.end()); }
}  // namespace

BareServer::BareServer(std::uint16_t port) {
    enet_initialize();
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    // Room for 1024 peers, one channel and no bandwidth limit. With port 0 the system picks a free
    // port, so the real one is read back from the socket below.
    host_ = enet_host_create(&a, 1024, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
}

// The thread uses the host, so it has to be joined before the host is destroyed.
BareServer::~BareServer() {
    stop();
    if (host_) enet_host_destroy(host_);
}

void BareServer::start() {
    stop_ = false;
    thread_ = std::thread([this] { run(stop_); });
}

void BareServer::stop() {
    stop_ = true;
    // The joinable check lets stop be called again, as the destructor does after an explicit stop,
    // or without any start.
    if (thread_.joinable()) thread_.join();
}

void BareServer::run(const std::atomic<bool>& stop) {
    std::vector<ENetPeer*> peers;
    std::unordered_map<ENetPeer*, std::vector<std::uint8_t>> perPeer;
    std::vector<std::uint8_t> toAll;
    while (!stop.load(std::memory_order_relaxed)) {
        ENetEvent ev;
        // Waits up to 1 ms for the first event; the inner loop then takes those already queued, so
        // their frames leave together.
        int r = enet_host_service(host_, &ev, 1);
        while (r > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                peers.push_back(ev.peer);
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                std::erase(peers, ev.peer);
                // ENet reuses peer slots, so a buffer left behind could reach whoever connects
                // next.
                perPeer.erase(ev.peer);
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                std::span<const std::uint8_t> d(ev.packet->data, ev.packet->dataLength);
                std::size_t pos = 0;
                while (pos + 3 <= d.size()) {
                    // The length is stored low byte first: bytes 0 and 8 mean 2048. A frame that
                    // runs past the packet ends the parsing.
                    std::size_t len = d[pos + 1] | (d[pos + 2] << 8);
                    if (pos + 3 + len > d.size()) break;
                    auto frame = d.subspan(pos, 3 + len);
                    // Frames for all go back to the sender too; the other branch leaves it out.
                    if (d[pos] == 0) {
                        append(toAll, frame);
                    } else {
                        for (ENetPeer* p : peers)
                            if (p != ev.peer) append(perPeer[p], frame);
                    }
                    pos += 3 + len;
                }
                enet_packet_destroy(ev.packet);
            }
            r = enet_host_check_events(host_, &ev);
        }
        if (!toAll.empty()) {
            enet_host_broadcast(host_, 0, enet_packet_create(toAll.data(), toAll.size(), ENET_PACKET_FLAG_RELIABLE));
            toAll.clear();
        }
        for (auto& [p, buf] : perPeer)
            if (!buf.empty()) {
                enet_peer_send(p, 0, enet_packet_create(buf.data(), buf.size(), ENET_PACKET_FLAG_RELIABLE));
                buf.clear();
            }
        enet_host_flush(host_);
    }
}

BareClient::BareClient(std::uint16_t port, int index, Sink& sink) : index_(index), sink_(sink) {
    host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    peer_ = enet_host_connect(host_, &a, 1, 0);
}

BareClient::~BareClient() {
    if (peer_) enet_peer_disconnect_now(peer_, 0);
    if (host_) enet_host_destroy(host_);
}

// Two bytes hold the length, so a payload must not exceed 65535 bytes.
void BareClient::add(std::uint8_t toOthers, std::string_view payload) {
    out_.push_back(toOthers);
    out_.push_back(static_cast<std::uint8_t>(payload.size()));
    out_.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out_.insert(out_.end(), payload.begin(), payload.end());
}

void BareClient::flush() {
    // Before the connection is up the frames stay queued for a later flush.
    if (out_.empty() || !connected_) return;
    enet_peer_send(peer_, 0, enet_packet_create(out_.data(), out_.size(), ENET_PACKET_FLAG_RELIABLE));
    out_.clear();
    enet_host_flush(host_);
}

void BareClient::pump() {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
        if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
        std::string_view d(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength);
        std::size_t pos = 0;
        while (pos + 3 <= d.size()) {
            // The casts matter where char is signed: a byte of 0x80 or more would otherwise turn
            // negative.
            std::size_t len = static_cast<std::uint8_t>(d[pos + 1]) | (static_cast<std::uint8_t>(d[pos + 2]) << 8);
            // The view points into the packet, which is destroyed after this loop.
            sink_.deliver(index_, d.substr(pos + 3, len));
            pos += 3 + len;
        }
        enet_packet_destroy(ev.packet);
    }
}

}  // namespace bench
