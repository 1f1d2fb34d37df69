/*
 * Reads and writes UTF-8 text. Decoding, counting and offset lookup all step through next, so they
 * agree on how broken bytes turn into U+FFFD and on the UTF-16 position of each character. Writing
 * goes through text::appendUtf8, and no state is kept between calls.
 */
#include "platform/ui/Utf.h"

#include "platform/text/Text.h"

namespace qb::utf {

namespace {

// One code point from s at i; advances i. Overlong forms, surrogates and values above
// U+10FFFF are broken input.
char32_t next(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the text uses up one byte only; the bytes left are then
    // read on their own.
    if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. Bytes E2
    // 82 AC give 2, then 0x82, then 0x20AC.
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char cc = b(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(n) + 1;
    return cp;
}

}  // namespace

int utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    out.reserve(s.size());
    std::size_t i = 0;
    int u16 = 0;
    while (i < s.size()) {
        int start = static_cast<int>(i);
        char32_t cp = next(s, i);
        out.push_back({cp, start, u16});
        u16 += utf16Units(cp);
    }
    return out;
}

int utf16Length(std::string_view s) {
    std::size_t i = 0;
    int n = 0;
    while (i < s.size()) n += utf16Units(next(s, i));
    return n;
}

void append(std::string& out, char32_t cp) { text::appendUtf8(out, cp); }

std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) append(out, c);
    return out;
}

std::u32string toUtf32(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) out += next(s, i);
    return out;
}

std::size_t byteOffsetOfUtf16(std::string_view s, int u16) {
    std::size_t i = 0;
    int n = 0;
    while (i < s.size()) {
        std::size_t j = i;
        int units = utf16Units(next(s, j));
        // With a single four-byte character and u16 = 1, 0 + 2 > 1 stops here and the offset stays
        // 0.
        if (n + units > u16) break;  // never inside a surrogate pair
        n += units;
        i = j;
    }
    return i;
}

}  // namespace qb::utf
