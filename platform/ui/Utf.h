#pragma once
// UTF-8 walking with UTF-16 positions: labels hold UTF-8, while character positions reported to
// callers are UTF-16 code units. A broken byte reads as U+FFFD and counts as one unit.
#include <string>
#include <string_view>
#include <vector>

namespace qb::utf {

struct Char {
    char32_t cp = 0;
    int byte = 0;  // offset of its first byte
    int u16 = 0;   // offset in UTF-16 units
};

std::vector<Char> decode(std::string_view s);
int utf16Length(std::string_view s);
int utf16Units(char32_t cp);
void append(std::string& out, char32_t cp);
std::string encode(const std::u32string& s);
std::u32string toUtf32(std::string_view s);
// Byte offset of a UTF-16 position (clamped to the text).
std::size_t byteOffsetOfUtf16(std::string_view s, int u16);

}  // namespace qb::utf
