/*
 * Byte-level UTF-8 and ASCII helpers that need no locale. One strict decoder decides what a
 * well-formed sequence is, and both the validity check and the log escaping step through text by
 * the length it returns. Its zero result means no sequence starts there, so the caller must choose
 * how to go on.
 */
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qb::text {

namespace {
// Bytes of multi-byte UTF-8 sequences are 0x80 or higher and never fall within A-Z, so they pass
// unchanged.
char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
}  // namespace

std::size_t utf8SequenceAt(std::string_view s, std::size_t i, std::uint32_t* codePoint) {
    if (i >= s.size()) return 0;
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t c = b(i);
    if (c < 0x80) {
        if (codePoint) *codePoint = c;
        return 1;
    }
    std::size_t n;
    std::uint32_t cp;
    // C0 and C1 could only start overlong forms, and F5 and up would exceed U+10FFFF, so neither
    // is accepted as a lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 is overlong and F4 90 80 80 decodes to
    // 0x110000. On any refusal *codePoint is left untouched.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (codePoint) *codePoint = cp;
    return n;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    // Most of what travels is ASCII: skip it eight bytes at a time.
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        // The mask tests the top bit of all eight bytes, so byte order does not matter. The first
        // word with a non-ASCII byte ends the fast path for good.
        if (word & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = utf8SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string logSafe(std::string_view s, std::size_t maxBytes) {
    std::string out;
    std::size_t i = 0;
    // The limit is checked before each piece, so the last one may overshoot by up to three bytes,
    // but no sequence or escape is cut in half.
    while (i < s.size() && out.size() < maxBytes) {
        std::size_t n = utf8SequenceAt(s, i);
        auto c = static_cast<unsigned char>(s[i]);
        // Escaping the backslash itself keeps a literal "\x0A" in the input distinct from an
        // escaped newline byte.
        if (n == 0 || c < 0x20 || c == 0x7F || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    if (i < s.size()) out += "...";
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because std::equal reads as many bytes from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace qb::text
