#pragma once
// Small text rules used across the platform: UTF-8 validity, a safe form of outside text for the
// log, and ASCII case.
//
// Errors: none; every function takes any bytes and returns a value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb::text {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s);
// The length (1 to 4) of the well-formed UTF-8 sequence at s[i], its code point in *codePoint
// when given; 0 when there is none (malformed, cut short, or i past the end).
std::size_t utf8SequenceAt(std::string_view s, std::size_t i, std::uint32_t* codePoint = nullptr);

// Appends the UTF-8 form of one code point (the caller passes a valid scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

// Outside text made safe for one log line: control characters, DEL, the backslash and bytes that
// are not UTF-8 shown as \xNN, cut to about maxBytes with "...", so that input from outside can
// neither forge log lines nor flood the log.
std::string logSafe(std::string_view s, std::size_t maxBytes = 96);

// A-Z to a-z; every other byte (UTF-8 included) as it is.
std::string lowerAscii(std::string_view s);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace qb::text
