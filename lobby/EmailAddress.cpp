#include "lobby/EmailAddress.h"

#include <optional>
#include <vector>

#include <unicode/uchar.h>

namespace lobby {

namespace {

// The next code point of valid UTF-8 at `i`, advancing `i`; none at a malformed sequence.
std::optional<std::uint32_t> nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    std::uint32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) extra = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) extra = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) extra = 3, cp = b0 & 0x07, min = 0x10000;
    else return std::nullopt;
    if (i + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

bool isAsciiLetter(std::uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }

// One dot-separated part, as the checks below need it.
struct Part {
    std::size_t length = 0;  // code points
    bool allWordOrHyphen = true;
    bool allAsciiLetters = true;
    bool allAsciiDigits = true;
    bool firstAsciiLetter = false;
    int value = 0;  // of the digits, capped (only read for up to three digits)
};

// Splits at "." into parts; none when the text is not valid UTF-8.
std::optional<std::vector<Part>> parts(std::string_view s) {
    std::vector<Part> out(1);
    std::size_t i = 0;
    while (i < s.size()) {
        auto cp = nextCodePoint(s, i);
        if (!cp) return std::nullopt;
        if (*cp == '.') {
            out.emplace_back();
            continue;
        }
        Part& p = out.back();
        if (p.length == 0) p.firstAsciiLetter = isAsciiLetter(*cp);
        ++p.length;
        if (*cp != '-' && !IsWordChar(*cp)) p.allWordOrHyphen = false;
        if (!isAsciiLetter(*cp)) p.allAsciiLetters = false;
        if (isAsciiDigit(*cp)) {
            if (p.value < 1000) p.value = p.value * 10 + static_cast<int>(*cp - '0');
        } else {
            p.allAsciiDigits = false;
        }
    }
    return out;
}

// ([\w-]+\.)+[\w-]+ | [a-zA-Z]{1} | [\w-]{2,}
bool localPartMatches(const std::vector<Part>& ps) {
    for (const auto& p : ps)
        if (p.length == 0 || !p.allWordOrHyphen) return false;
    if (ps.size() >= 2) return true;
    return ps[0].length >= 2 || ps[0].allAsciiLetters;
}

// Four numbers of one to three digits, each 0 to 255.
bool dottedQuad(const std::vector<Part>& ps) {
    if (ps.size() != 4) return false;
    for (const auto& p : ps)
        if (p.length < 1 || p.length > 3 || !p.allAsciiDigits || p.value > 255) return false;
    return true;
}

// ([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,4}: labels of at least two word characters or "-" that begin
// with an ASCII letter, then a top-level domain of two to four ASCII letters.
bool labelledDomain(const std::vector<Part>& ps) {
    if (ps.size() < 2) return false;
    for (std::size_t k = 0; k + 1 < ps.size(); ++k) {
        const Part& p = ps[k];
        if (p.length < 2 || !p.firstAsciiLetter || !p.allWordOrHyphen) return false;
    }
    const Part& tld = ps.back();
    return tld.length >= 2 && tld.length <= 4 && tld.allAsciiLetters;
}

}  // namespace

bool IsWordChar(std::uint32_t c) {
    const auto cp = static_cast<UChar32>(c);
    if (c == 0x200C || c == 0x200D) return true;
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    const std::uint32_t mask = U_GET_GC_MASK(cp);
    return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

bool MatchesEmailPattern(std::string_view text) {
    // Neither half can hold "@": the text has exactly one.
    const auto at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
    auto local = parts(text.substr(0, at));
    if (!local || !localPartMatches(*local)) return false;
    auto domain = parts(text.substr(at + 1));
    if (!domain) return false;
    return dottedQuad(*domain) || labelledDomain(*domain);
}

}  // namespace lobby
