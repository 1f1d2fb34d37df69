#pragma once
// Text filters. Error policy: none; any text gives a text.
#include <optional>
#include <string>

class SpecialClass {
public:
    // Keeps the ASCII letters, digits, "_" and "." of `text` in their order and drops every
    // other character (spaces, "-", accented and non-Latin letters); none or empty gives "".
    static std::string RemoveSpecialCharacters(const std::optional<std::string>& text);
};
