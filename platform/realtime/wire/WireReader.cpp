/*
 * Decodes little-endian fields from a byte span by moving a position forward, never back. The
 * reads build on need() and share one latch, set by fail(). A decoder reads its fields in the
 * order they were written and calls finish() last.
 */
#include "platform/realtime/wire/WireReader.h"

#include <cmath>
#include <cstring>

#include "platform/realtime/wire/WireText.h"
#include "platform/text/Text.h"

namespace qb::wire {

bool WireReader::need(std::size_t n, const char* field) {
    if (failed_) return false;
    // Compared by subtraction because pos_ + n could wrap; pos_ never passes the size, so the
    // difference cannot.
    if (data_.size() - pos_ < n) {
        fail(field);
        return false;
    }
    return true;
}

void WireReader::fail(const char* reason) {
    if (failed_) return;
    failed_ = true;
    reason_ = reason;
}

std::uint8_t WireReader::u8() {
    if (!need(1, "truncated")) return 0;
    return data_[pos_++];
}

std::uint16_t WireReader::u16() {
    if (!need(2, "truncated")) return 0;
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint32_t WireReader::u32() {
    if (!need(4, "truncated")) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
}

std::int64_t WireReader::i64() {
    if (!need(8, "truncated")) return 0;
    std::uint64_t v = 0;
    // Widened first, as a byte promoted to int cannot be shifted by 32 or more.
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return static_cast<std::int64_t>(v);
}

double WireReader::f64() {
    auto u = static_cast<std::uint64_t>(i64());
    double v;
    std::memcpy(&v, &u, sizeof v);
    // After a truncated read the value is 0.0, so this check passes and the earlier reason stands.
    if (!std::isfinite(v)) {
        fail("number not finite");
        return 0;
    }
    return v;
}

bool WireReader::boolean() {
    std::uint8_t v = u8();
    if (v > 1) fail("flag not 0 or 1");
    return v == 1;
}

std::string WireReader::text(std::size_t maxBytes, const char* field) {
    std::uint16_t n = u16();
    if (failed_) return {};
    if (n > maxBytes) {
        fail(field);
        return {};
    }
    if (!need(n, field)) return {};
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    if (!text::isValidUtf8(s)) {
        fail("text not UTF-8");
        return {};
    }
    return s;
}

std::size_t WireReader::count(std::size_t max, std::size_t minElementBytes, const char* field) {
    std::uint16_t n = u16();
    if (failed_) return 0;
    // Stops a short message from claiming a long list: 100 elements of at least 4 bytes need 400
    // bytes, so 399 left fails. A minElementBytes of 0 leaves only the max check.
    if (n > max || static_cast<std::size_t>(n) * minElementBytes > data_.size() - pos_) {
        fail(field);
        return 0;
    }
    return n;
}

bool WireReader::finish() {
    if (!failed_ && pos_ != data_.size()) fail("trailing bytes");
    return !failed_;
}

}  // namespace qb::wire
