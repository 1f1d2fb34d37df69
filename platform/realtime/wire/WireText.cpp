#include "platform/realtime/wire/WireText.h"

#include <cstdint>

#include "platform/text/Text.h"

namespace qb::wire {

namespace {
// Characters a name must not hold because they are not seen: the controls (C0, DEL, C1), the
// line and paragraph separators, and every format character of Unicode 15.1 (general
// category Cf: the bidi embeddings, overrides and isolates, zero-width joiners and spaces,
// the byte order mark, tag characters ...). A U+202E in a nick name would turn the text after
// it around on every other player's screen.
bool isInvisible(std::uint32_t cp) {
    struct Range {
        std::uint32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C},
        {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E},
        {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const Range& r : kRanges)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}
}  // namespace

bool isValidName(std::string_view s, std::size_t maxBytes) {
    if (s.empty() || s.size() > maxBytes) return false;
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = text::utf8SequenceAt(s, i, &cp);
        if (n == 0 || isInvisible(cp)) return false;
        i += n;
    }
    return true;
}

}  // namespace qb::wire
