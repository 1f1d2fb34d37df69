#pragma once
// The sign-up form's e-mail check: exactly the texts the form's e-mail pattern accepts as a whole
// (see LobbyManager::MatchEmailPattern), decided in one pass over the text.
//
// The pattern nests repeated groups over overlapping character classes, so a backtracking regex
// engine takes time exponential in the number of labels on a near-miss; the form checks the
// field every fixed step, so the check has to stay linear. This matcher splits the text at its
// one "@" and at the dots, and checks each part against the shape the pattern gives it.
//
// Error policy: never fails; text that is not valid UTF-8 does not match.
#include <cstdint>
#include <string_view>

namespace lobby {

// The pattern as the form stores it (each backslash one character of the pattern).
inline constexpr const char* kEmailPattern =
    R"(^(([\w-]+\.)+[\w-]+|([a-zA-Z]{1}|[\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,4})$)";

// A word character as the pattern's \w: a Unicode alphabetic character, a combining mark, a
// decimal digit, connector punctuation, or a zero-width joiner or non-joiner.
bool IsWordChar(std::uint32_t codePoint);

// True when `text` as a whole matches the e-mail pattern.
bool MatchesEmailPattern(std::string_view text);

}  // namespace lobby
