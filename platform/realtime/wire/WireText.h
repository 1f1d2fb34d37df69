#pragma once
// Checks on texts that travel: UTF-8 validity, the shape of names, and a safe form for logs.
#include <string>
#include <string_view>

namespace qb::wire {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s);
// A name (room, nick, user id, app id, channel): 1..maxBytes of valid UTF-8 without control,
// separator or format characters (bidi controls, zero-width characters): what a name holds
// is what everyone sees.
bool isValidName(std::string_view s, std::size_t maxBytes);
// Control characters and bytes that are not UTF-8 shown as \xNN, cut to maxBytes with "...",
// so that input from outside cannot forge log lines.
std::string forLog(std::string_view s, std::size_t maxBytes = 96);

}  // namespace qb::wire
