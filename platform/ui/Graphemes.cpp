/*
 * Finds character boundaries with ICU, and answers the stepping and counting calls from that list.
 * Each call scans the whole text again, so a loop over next() costs a full scan per step.
 */
#include "platform/ui/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace qb::graphemes {

std::vector<std::size_t> boundaries(std::string_view s) {
    std::vector<std::size_t> out{0};
    if (s.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it || !ut) {
        // Without ICU's data every code point counts alone.
        if (ut) utext_close(ut);
        // The loop adds offset 0 itself, so the initial one must go; bytes of the form 10xxxxxx
        // continue a code point and start nothing.
        out.clear();
        for (std::size_t i = 0; i < s.size(); ++i)
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
        out.push_back(s.size());
        return out;
    }
    it->setText(ut, status);
    // With UTF-8 text ICU reports native (byte) indexes.
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(static_cast<std::size_t>(b));
    utext_close(ut);
    if (out.back() != s.size()) out.push_back(s.size());
    return out;
}

// With boundaries 0, 1, 3, both offsets 2 and 3 step back to 1; an offset inside a character goes
// to its start.
std::size_t previous(std::string_view s, std::size_t at) {
    auto b = boundaries(s);
    auto it = std::lower_bound(b.begin(), b.end(), at);
    if (it == b.begin()) return 0;
    return *(it - 1);
}

std::size_t next(std::string_view s, std::size_t at) {
    auto b = boundaries(s);
    auto it = std::upper_bound(b.begin(), b.end(), at);
    return it == b.end() ? s.size() : *it;
}

// Boundaries outnumber characters by one; empty text has the single boundary 0, giving 0.
std::size_t count(std::string_view s) { return boundaries(s).size() - 1; }

}  // namespace qb::graphemes
