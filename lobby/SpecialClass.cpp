#include "lobby/SpecialClass.h"

std::string SpecialClass::RemoveSpecialCharacters(const std::optional<std::string>& text) {
    std::string out;
    if (!text) return out;
    for (char ch : *text) {
        // Bytes of multi-byte UTF-8 characters are all >= 0x80, so they drop out whole.
        const bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                          ch == '_' || ch == '.';
        if (keep) out += ch;
    }
    return out;
}
