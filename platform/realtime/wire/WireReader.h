#pragma once
// Reads fields from a received message with a bounds check before every read. The first failed
// check latches: later reads return empty values and failed() stays true, so a decoder can read
// a whole record and test once. The reason names the first field that failed.
#include <cstdint>
#include <span>
#include <string>

namespace qb::wire {

class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64();
    double f64();  // fails on NaN and infinities
    bool boolean();  // fails on anything but 0 and 1
    // Valid UTF-8 of at most maxBytes.
    std::string text(std::size_t maxBytes, const char* field);
    // A list length of at most max; each element must still fit the remaining bytes.
    std::size_t count(std::size_t max, std::size_t minElementBytes, const char* field);

    void fail(const char* reason);
    bool failed() const { return failed_; }
    const char* reason() const { return reason_; }
    std::size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    // True when every byte was read and nothing failed; a trailing byte is a fault.
    bool finish();

private:
    bool need(std::size_t n, const char* field);

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
    const char* reason_ = "";
};

}  // namespace qb::wire
