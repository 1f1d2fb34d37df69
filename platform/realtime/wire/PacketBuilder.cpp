/*
 * Packs messages into packets and walks them again on the receiving side. add() fills current_ and
 * moves it to done_ when the next message would not fit; take() hands over both and resets the
 * builder. PacketReader checks the header once, then next() yields views into the packet, whose
 * bytes must outlive them.
 */
#include "platform/realtime/wire/PacketBuilder.h"

#include "platform/realtime/wire/Protocol.h"

namespace qb::wire {

namespace {
// Seven bits fit in each byte: 127 takes one, 128 two, 16384 three. This must agree with the loop
// in add().
std::size_t lengthBytes(std::size_t n) { return n < 0x80 ? 1 : n < 0x4000 ? 2 : 3; }
}  // namespace

bool PacketBuilder::add(std::span<const std::uint8_t> message) {
    const std::size_t n = message.size();
    if (n == 0 || n > kMaxMessage) return false;
    const std::size_t need = lengthBytes(n) + n;
    if (!current_.empty() && current_.size() + need > kMaxPacket) {
        done_.push_back(std::move(current_));
        // A moved-from vector has no guaranteed content; clearing it makes the test below start a
        // new header.
        current_.clear();
    }
    if (current_.empty()) {
        current_.reserve(kPacketHeaderSize + need);
        current_.push_back(kMagic0);
        current_.push_back(kMagic1);
        current_.push_back(kProtocolVersion);
    }
    std::size_t v = n;
    // Low seven bits first: 300 becomes 0xAC, 0x02.
    while (v >= 0x80) {
        current_.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    current_.push_back(static_cast<std::uint8_t>(v));
    current_.insert(current_.end(), message.begin(), message.end());
    ++messages_;
    return true;
}

std::size_t PacketBuilder::pendingBytes() const {
    std::size_t n = current_.size();
    for (const auto& p : done_) n += p.size();
    return n;
}

std::vector<std::vector<std::uint8_t>> PacketBuilder::take() {
    std::vector<std::vector<std::uint8_t>> out = std::move(done_);
    done_.clear();
    if (!current_.empty()) out.push_back(std::move(current_));
    current_.clear();
    messages_ = 0;
    return out;
}

PacketReader::PacketReader(std::span<const std::uint8_t> packet) : data_(packet) {
    if (packet.size() > kMaxPacket) {
        reason_ = "packet too large";
    } else if (packet.size() < kPacketHeaderSize || packet[0] != kMagic0 || packet[1] != kMagic1) {
        reason_ = "not a packet of this protocol";
    } else if (packet[2] != kProtocolVersion) {
        reason_ = "protocol version mismatch";
        versionMismatch_ = true;
    } else if (packet.size() == kPacketHeaderSize) {
        reason_ = "empty packet";
    }
    // May lie past a short packet's end, but next() tests reason_ first.
    pos_ = kPacketHeaderSize;
}

bool PacketReader::next(std::span<const std::uint8_t>& message) {
    if (reason_ || pos_ == data_.size()) return false;
    std::size_t n = data_[pos_];
    // When the message does not fit, pos_ is unchanged and the general path below names the fault.
    if (n < 0x80 && n > 0 && data_.size() - pos_ > n) {  // a short message: one length byte
        message = data_.subspan(pos_ + 1, n);
        pos_ += 1 + n;
        return true;
    }
    n = 0;
    int shift = 0;
    for (int i = 0;; ++i) {
        if (pos_ >= data_.size()) {
            reason_ = "truncated length";
            return false;
        }
        std::uint8_t b = data_[pos_++];
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        shift += 7;
        if ((b & 0x80) == 0) break;
        // A third byte that still announces another is refused, which limits lengths to 21 bits.
        if (i == 2) {
            reason_ = "length too long";
            return false;
        }
    }
    if (n == 0) {
        reason_ = "empty message";
        return false;
    }
    if (n > kMaxMessage) {
        reason_ = "message too large";
        return false;
    }
    if (data_.size() - pos_ < n) {
        reason_ = "truncated message";
        return false;
    }
    message = data_.subspan(pos_, n);
    pos_ += n;
    return true;
}

}  // namespace qb::wire
