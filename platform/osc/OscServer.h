#pragma once
// The OSC transport: a non-blocking UDP socket read on the caller's thread, and the decoder of
// its datagrams (single messages and bundles) into checked OscMessages. liblo parses each
// message; the framing around it, the sender, the sizes and every argument are checked here.
//
// Error policy: datagrams are outside input. A datagram that is too large, from a refused sender,
// badly framed, or holding a message liblo rejects, too many arguments, an over-long text or a
// NaN or infinite number is dropped and counted (stats()); the first drops and then every
// thousandth are logged. Nothing throws; open() reports failure with its reason.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/osc/OscMessage.h"

namespace spdlog {
class logger;
}

namespace qb {

struct OscLimits {
    std::size_t maxPacketBytes = 8192;     // larger datagrams are dropped whole
    std::size_t maxMessagesPerPacket = 256;
    std::size_t maxArgs = 64;
    std::size_t maxAddressBytes = 255;
    std::size_t maxTextBytes = 1024;
    int maxBundleDepth = 4;
    std::size_t maxPacketsPerPoll = 4096;  // the rest waits in the socket for the next poll
};

struct OscStats {
    std::uint64_t packets = 0;    // datagrams taken
    std::uint64_t messages = 0;   // messages handed to the sink
    std::uint64_t dropped = 0;    // messages or datagrams refused, all reasons
    std::uint64_t oversized = 0;  // of which: datagrams over maxPacketBytes (or cut by the socket)
    std::uint64_t refusedSender = 0;
    std::uint64_t malformed = 0;  // framing, liblo's checks, argument counts, texts
    std::uint64_t nonFinite = 0;  // NaN or infinite numbers
};

class OscServer {
public:
    using Sink = std::function<void(OscMessage&&)>;

    explicit OscServer(OscLimits limits = {});
    ~OscServer();
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;

    // Listens on `port` of the numeric IPv4 address `bindAddress` (port 0: a free one).
    bool open(int port, const std::string& bindAddress, std::string* error);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int port() const { return port_; }

    // Only datagrams from this numeric IPv4 address are taken; empty: any sender. False (and
    // nothing changed) when it is not such an address.
    bool setAllowedSender(const std::string& address);
    void setSink(Sink sink) { sink_ = std::move(sink); }
    void setLogger(std::shared_ptr<spdlog::logger> log) { log_ = std::move(log); }

    // Reads the waiting datagrams (at most maxPacketsPerPoll) and decodes each. Returns how many.
    std::size_t poll();
    // Decodes one datagram as if it had arrived (no sender check).
    void dispatch(std::span<const std::uint8_t> datagram);

    const OscStats& stats() const { return stats_; }
    const OscLimits& limits() const { return limits_; }

private:
    void decode(std::span<const std::uint8_t> data, int depth, std::size_t& budget);
    void decodeMessage(std::span<const std::uint8_t> data);
    void drop(std::uint64_t& counter, const char* reason);

    OscLimits limits_;
    int fd_ = -1;
    int port_ = 0;
    std::uint32_t allowedSenderAddr_ = 0;  // network order; 0: any
    Sink sink_;
    std::shared_ptr<spdlog::logger> log_;
    OscStats stats_;
    std::vector<std::uint32_t> buffer_;  // 4-byte aligned room for one datagram and one spare word
};

}  // namespace qb
