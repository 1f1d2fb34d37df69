/*
 * Appends fields low byte first to the caller's vector. A broken limit does not stop the writing,
 * so check invalid() before the bytes are used.
 */
#include "platform/realtime/wire/WireWriter.h"

#include <cstring>

#include "platform/realtime/wire/WireText.h"
#include "platform/text/Text.h"

namespace qb::wire {

void WireWriter::u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void WireWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void WireWriter::i64(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void WireWriter::f64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    i64(static_cast<std::int64_t>(u));
}

void WireWriter::count(std::size_t n, std::size_t max) {
    // The length is still written, cut to 16 bits (65537 goes out as 1), and only the flag tells.
    if (n > max || n > 0xFFFF) invalid_ = true;
    u16(static_cast<std::uint16_t>(n));
}

void WireWriter::text(std::string_view s, std::size_t maxBytes) {
    if (s.size() > maxBytes || s.size() > 0xFFFF || !text::isValidUtf8(s)) {
        invalid_ = true;
        // An empty text goes out instead, so length and bytes still agree.
        s = {};
    }
    u16(static_cast<std::uint16_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}

}  // namespace qb::wire
