/*
 * Receives OSC over UDP and turns datagrams into checked messages for a sink function. After
 * open(), poll() reads the socket; dispatch() takes bytes from a caller instead, and both end in
 * decode(), which unpacks bundles and hands single messages to decodeMessage(). Input that breaks
 * a limit or does not parse goes through drop(), which counts it under its reason. Both entry
 * points reuse buffer_, so its content lasts for one datagram only, and what the sink gets are
 * copies.
 */
#include "platform/osc/OscServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <lo/lo_lowlevel.h>
#include <spdlog/spdlog.h>

namespace qb {

namespace {

// OSC sizes are big-endian: the bytes 0 0 1 4 give 260.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

template <class T> T read(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The closing zero belongs to the tag and makes it eight bytes, so memcmp checks it too.
constexpr std::uint8_t kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};

// Frees the liblo message on every way out of decodeMessage(), which has many early returns.
struct LoMessage {
    lo_message m;
    ~LoMessage() {
        if (m) lo_message_free(m);
    }
};

}  // namespace

OscServer::OscServer(OscLimits limits) : limits_(limits), buffer_(limits.maxPacketBytes / 4 + 2) {}

OscServer::~OscServer() { close(); }

// Drops any earlier socket first, and each failure leaves the server closed with port 0.
bool OscServer::open(int port, const std::string& bindAddress, std::string* error) {
    close();
    // The reason text is built before this runs, so close() cannot disturb the errno it describes.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        close();
        return false;
    };
    if (port < 0 || port > 65535) return fail("the port " + std::to_string(port) + " is not a UDP port");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, bindAddress.empty() ? "0.0.0.0" : bindAddress.c_str(), &addr.sin_addr) != 1)
        return fail("\"" + bindAddress + "\" is not a numeric IPv4 address");
    // Non-blocking, so that poll() returns when nothing waits instead of stalling its caller.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return fail(std::string("no UDP socket: ") + std::strerror(errno));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail("cannot listen on UDP port " + std::to_string(port) + ": " + std::strerror(errno));
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // Read back from the socket, because port 0 lets the system choose one.
    port_ = ntohs(addr.sin_port);
    return true;
}

void OscServer::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

bool OscServer::setAllowedSender(const std::string& address) {
    if (address.empty()) {
        // 0 stands for any sender. Other values stay in network byte order, as poll() compares
        // them with the raw source address.
        allowedSenderAddr_ = 0;
        return true;
    }
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    allowedSenderAddr_ = a.s_addr;
    return true;
}

void OscServer::drop(std::uint64_t& counter, const char* reason) {
    ++counter;
    ++stats_.dropped;
    // Logs the first five drops, then the 1000th, the 2000th and so on, so a flood of bad input
    // does not flood the log.
    if (log_ && (stats_.dropped <= 5 || stats_.dropped % 1000 == 0))
        log_->error("OSC input dropped ({} so far): {}", stats_.dropped, reason);
}

// Returns how many datagrams were read, dropped ones included. Whatever exceeds the per-poll limit
// stays in the socket for the next call.
std::size_t OscServer::poll() {
    if (fd_ < 0) return 0;
    std::size_t n = 0;
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer_.data());
    const std::size_t room = limits_.maxPacketBytes + 1;  // one byte more shows a cut datagram
    while (n < limits_.maxPacketsPerPoll) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // MSG_TRUNC reports the datagram's real length even when it did not fit. With a limit of
        // 1000, a datagram of 1500 gives got = 1500 while only 1001 bytes were written, so the
        // size check must come before decode().
        const ssize_t got = ::recvfrom(fd_, bytes, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (got < 0) break;  // EAGAIN: nothing more now; other errors: try again next poll
        ++n;
        ++stats_.packets;
        if (allowedSenderAddr_ != 0 && from.sin_addr.s_addr != allowedSenderAddr_) {
            drop(stats_.refusedSender, "a datagram from a sender that is not the allowed one");
            continue;
        }
        if (static_cast<std::size_t>(got) > limits_.maxPacketBytes) {
            drop(stats_.oversized, "a datagram over the size limit");
            continue;
        }
        // Fresh for each datagram and passed by reference, so nested bundles all draw on the same
        // count.
        std::size_t budget = limits_.maxMessagesPerPacket;
        decode({bytes, static_cast<std::size_t>(got)}, 0, budget);
    }
    return n;
}

// Follows the same size check and decoding as poll(), but has no sender to compare.
void OscServer::dispatch(std::span<const std::uint8_t> datagram) {
    ++stats_.packets;
    if (datagram.size() > limits_.maxPacketBytes) {
        drop(stats_.oversized, "a datagram over the size limit");
        return;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer_.data());
    // An empty span may hold a null pointer, which memcpy must not get; decode() then drops it as
    // too short.
    if (!datagram.empty()) std::memcpy(bytes, datagram.data(), datagram.size());
    std::size_t budget = limits_.maxMessagesPerPacket;
    decode({bytes, datagram.size()}, 0, budget);
}

// Calls itself for each bundle element. Messages reach the sink as they are decoded, so those
// ahead of a bad element have already been delivered when the rest is dropped.
void OscServer::decode(std::span<const std::uint8_t> data, int depth, std::size_t& budget) {
    if (data.size() < 4 || data.size() % 4 != 0) return drop(stats_.malformed, "a packet whose size is not a multiple of 4");
    if (data[0] == '/') {
        if (budget == 0) return drop(stats_.malformed, "more messages in one datagram than allowed");
        --budget;
        return decodeMessage(data);
    }
    if (data.size() < 16 || std::memcmp(data.data(), kBundleTag, 8) != 0)
        return drop(stats_.malformed, "neither a message nor a bundle");
    // The outermost bundle has depth 0: with a limit of 1 it is read, but a bundle inside it is
    // dropped.
    if (depth >= limits_.maxBundleDepth) return drop(stats_.malformed, "bundles nested too deep");
    // The time tag is not used: messages apply as they arrive.
    std::size_t pos = 16;
    // Starts after the 8-byte tag and 8-byte time tag. In a 32-byte bundle, the size 12 at offset
    // 16 covers bytes 20 to 31, and pos ends at 32.
    while (pos < data.size()) {
        if (data.size() - pos < 4) return drop(stats_.malformed, "a bundle element cut short");
        const std::uint32_t size = be32(data.data() + pos);
        pos += 4;
        // Compared with what is left, not added to pos, so a huge size cannot overflow the test.
        if (size == 0 || size % 4 != 0 || size > data.size() - pos)
            return drop(stats_.malformed, "a bundle element with a bad size");
        decode(data.subspan(pos, size), depth + 1, budget);
        pos += size;
    }
}

void OscServer::decodeMessage(std::span<const std::uint8_t> data) {
    // The address: NUL-terminated within the data, printable ASCII, bounded.
    const auto* p = reinterpret_cast<const char*>(data.data());
    const std::size_t addrLen = strnlen(p, data.size());
    // strnlen reaches the full length only when it finds no NUL.
    if (addrLen == data.size()) return drop(stats_.malformed, "an address without its end");
    if (addrLen > limits_.maxAddressBytes) return drop(stats_.malformed, "an address over the length limit");
    // Bytes from 0x80 up fail one of the two tests whether char is signed or not.
    for (std::size_t i = 0; i < addrLen; ++i)
        if (p[i] <= ' ' || p[i] > '~') return drop(stats_.malformed, "an address with a character outside printable ASCII");

    int result = 0;
    // liblo checks the type tags against the data and copies what it reads.
    LoMessage msg{lo_message_deserialise(const_cast<std::uint8_t*>(data.data()), data.size(), &result)};
    if (!msg.m) return drop(stats_.malformed, "a message that does not parse");
    const char* types = lo_message_get_types(msg.m);
    const int argc = lo_message_get_argc(msg.m);
    lo_arg** argv = lo_message_get_argv(msg.m);
    // The loop below indexes types and argv by the same i, so both must cover argc entries.
    if (!types || argc < 0 || std::strlen(types) != static_cast<std::size_t>(argc) || (argc > 0 && !argv))
        return drop(stats_.malformed, "type tags that do not match the arguments");
    if (static_cast<std::size_t>(argc) > limits_.maxArgs) return drop(stats_.malformed, "more arguments than allowed");

    OscMessage out;
    out.address.assign(p, addrLen);
    out.args.resize(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        OscArg& a = out.args[static_cast<std::size_t>(i)];
        a.type = types[i];
        // liblo's argument pointers are only 4-byte aligned: read the bytes, not the union.
        const auto* v = reinterpret_cast<const unsigned char*>(argv[i]);
        switch (types[i]) {
            case LO_INT32: a.value = read<std::int32_t>(v); break;
            case LO_INT64: a.value = read<std::int64_t>(v); break;
            case LO_FLOAT: {
                const float f = read<float>(v);
                // A single bad number discards the whole message, since the sink is called only
                // after the loop.
                if (!std::isfinite(f)) return drop(stats_.nonFinite, "a NaN or infinite number");
                a.value = f;
                break;
            }
            case LO_DOUBLE: {
                const double d = read<double>(v);
                if (!std::isfinite(d)) return drop(stats_.nonFinite, "a NaN or infinite number");
                a.value = d;
                break;
            }
            case LO_STRING:
            case LO_SYMBOL: {
                const char* s = reinterpret_cast<const char*>(v);
                // Looks one byte past the limit and no further: with a limit of 4, any longer text
                // gives 5 and is dropped.
                const std::size_t len = strnlen(s, limits_.maxTextBytes + 1);
                if (len > limits_.maxTextBytes) return drop(stats_.malformed, "a text over the length limit");
                a.value = std::string(s, len);
                break;
            }
            default: break;  // blobs, time tags, flags: kept as their type tag only
        }
    }
    // Counted even when no sink is set.
    ++stats_.messages;
    if (sink_) sink_(std::move(out));
}

}  // namespace qb
