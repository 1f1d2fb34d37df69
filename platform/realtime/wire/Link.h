#pragma once
// What the clients and the server need of a transport: a reliable, ordered stream of packets
// per connection, polled from the caller's thread. The loopback network and ENet both provide
// it; nothing above this header knows which one runs.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb::wire {

enum class CloseReason : std::uint8_t {
    None = 0,
    LocalClose,     // this side closed it
    RemoteClose,    // the other side closed it
    Timeout,        // nothing heard within the timeout
    ConnectFailed,  // never connected
    Overflow,       // cut off by the server: too much sent to it waited unread
};
const char* toString(CloseReason r);

// A received packet; shared, so that a transport in the same process can hand one buffer to
// many receivers.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct LinkEvent {
    enum class Kind : std::uint8_t { Connected, Data, Closed };
    Kind kind = Kind::Data;
    SharedBytes data;
    CloseReason reason = CloseReason::None;

    std::span<const std::uint8_t> bytes() const { return data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>(); }
};

// A client's end of one connection.
class ClientLink {
public:
    virtual ~ClientLink() = default;
    // Queues a packet; dropped once the link is closed.
    virtual void send(std::vector<std::uint8_t> packet) = 0;
    // Pumps the transport and returns the next event; none when nothing is waiting.
    virtual std::optional<LinkEvent> poll() = 0;
    // Pushes queued packets to the wire now.
    virtual void flush() = 0;
    // Closes after what was queued; a Closed event follows.
    virtual void close() = 0;
    // Sets how long the other side may stay silent before the link times out.
    virtual void setTimeout(std::uint32_t /*ms*/) {}
};

using PeerId = std::uint32_t;

struct ServerEvent {
    enum class Kind : std::uint8_t { Connected, Data, Closed };
    Kind kind = Kind::Data;
    PeerId peer = 0;
    std::vector<std::uint8_t> data;
    std::string address;  // Connected: where the peer comes from, for the log
    CloseReason reason = CloseReason::None;
    // Connected: the address the per-address connection cap counts by (the IP, no port).
    std::string origin;
};

// What the server core sends through; the transport implements it.
class PeerOutput {
public:
    virtual ~PeerOutput() = default;
    virtual void send(PeerId peer, std::vector<std::uint8_t> packet) = 0;
    // The same packet to several peers; a transport that can share one buffer overrides it.
    virtual void sendShared(const std::vector<PeerId>& peers, const std::vector<std::uint8_t>& packet) {
        for (PeerId p : peers) send(p, packet);
    }
    // Closes after what was sent; no Closed event is raised for a close asked by the server.
    virtual void close(PeerId peer) = 0;
    // Sends what is queued once and frees the connection at once, without waiting for the
    // other side to take it: for connections turned away at the door, which must not hold a
    // slot of the transport while a peer that never answers is waited for.
    virtual void drop(PeerId peer) { close(peer); }
    virtual void setTimeout(PeerId /*peer*/, std::uint32_t /*ms*/) {}
};

// The server's end of every connection.
class ServerLink : public PeerOutput {
public:
    // The next event; waits up to timeoutMs for one (0: does not wait; below 0: only an
    // event already received, without reading the socket again).
    virtual std::optional<ServerEvent> poll(int timeoutMs) = 0;
    virtual void flush() = 0;
};

}  // namespace qb::wire
