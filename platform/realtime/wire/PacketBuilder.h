#pragma once
// Batches encoded messages into packets: a three-byte header, then each message behind its
// length (LEB128, at most three bytes). A message that would push a packet past kMaxPacket
// starts the next one, so everything a peer sends in one frame leaves in as few packets as
// the limits allow, and the transport packs those into as few datagrams as it can.
#include <cstdint>
#include <span>
#include <vector>

namespace qb::wire {

class PacketBuilder {
public:
    // False (and nothing added) for an empty message or one above kMaxMessage.
    bool add(std::span<const std::uint8_t> message);
    bool empty() const { return current_.empty() && done_.empty(); }
    std::size_t pendingBytes() const;
    std::size_t pendingMessages() const { return messages_; }
    // The finished packets, the open one included; the builder is empty afterwards.
    std::vector<std::vector<std::uint8_t>> take();

private:
    std::vector<std::uint8_t> current_;
    std::vector<std::vector<std::uint8_t>> done_;
    std::size_t messages_ = 0;
};

// Walks the messages of one received packet. Header, every length and the packet's end are
// checked; the first fault stops the walk and names itself.
class PacketReader {
public:
    explicit PacketReader(std::span<const std::uint8_t> packet);
    // The next message (its kind byte first); false at the end or on a fault.
    bool next(std::span<const std::uint8_t>& message);
    bool failed() const { return reason_ != nullptr; }
    const char* reason() const { return reason_ ? reason_ : ""; }
    // The packet's header carried another protocol version.
    bool versionMismatch() const { return versionMismatch_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    const char* reason_ = nullptr;
    bool versionMismatch_ = false;
};

}  // namespace qb::wire
