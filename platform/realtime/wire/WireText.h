#pragma once
// The shape of names that travel. UTF-8 checks and the log-safe form are in platform/text.
//
// Errors: none; a check returns false.
#include <cstddef>
#include <string_view>

namespace qb::wire {

// A name (room, nick, user id, app id, channel): 1..maxBytes of valid UTF-8 without control
// characters.
bool isValidName(std::string_view s, std::size_t maxBytes);

}  // namespace qb::wire
