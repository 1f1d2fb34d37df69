#pragma once
// Appends little-endian fields to a byte buffer. Texts and list lengths are written with the
// same limit the reader applies, and breaking one marks the writer invalid, so whatever an
// encoder lets through is also what a decoder accepts.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qb::wire {

class WireWriter {
public:
    explicit WireWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v);
    void f64(double v);
    void boolean(bool v) { u8(v ? 1 : 0); }
    // u16 length, then the bytes; over maxBytes or not UTF-8 marks the writer invalid.
    void text(std::string_view s, std::size_t maxBytes);
    void count(std::size_t n, std::size_t max);
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

    std::size_t size() const { return out_.size(); }
    bool invalid() const { return invalid_; }
    void markInvalid() { invalid_ = true; }

private:
    std::vector<std::uint8_t>& out_;
    bool invalid_ = false;
};

}  // namespace qb::wire
