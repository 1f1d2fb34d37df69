/*
 * Converts logical UTF-8 text to visual order with joined Arabic letter forms, using ICU on
 * UTF-16. The whole text is converted once, cut at newlines, and each paragraph is shaped first
 * and reordered second, then appended to the result as UTF-8. Shaping comes first because it works
 * on letters in logical order. A failure in one paragraph discards the output built so far and
 * returns the input.
 */
#include "platform/text/ArabicShaper.h"

#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <memory>

#include "platform/text/Text.h"

namespace qb::text {

namespace {

// One bad byte becomes one U+FFFD and reading resumes at the next byte. The reserve suffices
// because a sequence never has fewer bytes than it yields UTF-16 units.
std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::uint32_t cp = 0;
        std::size_t n = utf8SequenceAt(s, i, &cp);
        if (n == 0) {
            cp = 0xFFFD;
            n = 1;
        }
        i += n;
        // Splits a code point above the BMP into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

void appendUtf8(std::string& out, const char16_t* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t cp = s[i];
        // Rejoins a surrogate pair into one code point; the bound on i + 1 keeps a high half at
        // the end from reading past n. A lone half becomes U+FFFD, as the encoder takes only
        // scalar values.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        text::appendUtf8(out, static_cast<char32_t>(cp));
    }
}

bool isTashkeel(char16_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }

// Testing single UTF-16 units is enough, as these ranges lie in the BMP and clear of the
// surrogates. Digits and punctuation of the blocks count too, so they alone make a paragraph right
// to left.
bool isArabicUnit(char16_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

struct BidiCloser {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};

// One paragraph (no "\n") shaped and reordered, appended to out.
bool shapeParagraph(std::u16string& para, bool showTashkeel, bool easternDigits, UBiDi* bidi, std::string& out,
                    std::string* error) {
    // Marks go before the emptiness check and the length below, so a paragraph of nothing but
    // marks adds no text and still succeeds.
    if (!showTashkeel) std::erase_if(para, isTashkeel);
    if (para.empty()) return true;
    bool arabic = false;
    for (char16_t c : para) arabic = arabic || isArabicUnit(c);
    if (!arabic && !easternDigits) {
        // Nothing to join and no right-to-left run to turn: Latin and digits pass as they are.
        appendUtf8(out, para.data(), para.size());
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto len = static_cast<int32_t>(para.size());
    // Lam-alef ligatures can only shorten the text, so the logical length is always enough.
    std::u16string shaped(para.size(), u'\0');
    uint32_t options = U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_GROW_SHRINK;
    if (easternDigits) options |= U_SHAPE_DIGITS_EN2AN | U_SHAPE_DIGIT_TYPE_AN;
    // Returns the units written, which can be fewer than len: lam and alef (U+0644 U+0627) become
    // the one unit U+FEFB. The resize below drops the unused tail before reordering.
    const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(para.data()), len,
                                    reinterpret_cast<UChar*>(shaped.data()), len, options, &status);
    if (U_FAILURE(status)) {
        if (error) *error = u_errorName(status);
        return false;
    }
    shaped.resize(static_cast<std::size_t>(n));
    // A paragraph with Arabic in it reads right to left as a whole (a Latin word inside keeps its
    // own order); digits alone keep left to right.
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(shaped.data()), n, arabic ? UBIDI_RTL : UBIDI_LTR, nullptr,
                  &status);
    std::u16string visual(shaped.size() + 8, u'\0');
    // The bidi object refers to the text in shaped rather than copying it, so shaped must stay
    // alive and unchanged until this call is done. Mirroring swaps paired signs such as brackets
    // in right-to-left runs.
    const int32_t m = U_SUCCESS(status)
                          ? ubidi_writeReordered(bidi, reinterpret_cast<UChar*>(visual.data()),
                                                 static_cast<int32_t>(visual.size()), UBIDI_DO_MIRRORING, &status)
                          : 0;
    if (U_FAILURE(status)) {
        if (error) *error = u_errorName(status);
        return false;
    }
    appendUtf8(out, visual.data(), static_cast<std::size_t>(m));
    return true;
}

}  // namespace

std::string shapeArabic(std::string_view logical, bool showTashkeel, bool easternDigits, std::string* error) {
    if (logical.empty()) return {};
    std::u16string all = toUtf16(logical);
    // One bidi object a thread, reused: opening one costs as much as shaping a short label.
    thread_local std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
    std::string out;
    // Presentation forms take three UTF-8 bytes where the basic letters take two, hence the extra
    // half.
    out.reserve(logical.size() + logical.size() / 2);
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = all.find(u'\n', start);
        std::u16string para = all.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
        if (!shapeParagraph(para, showTashkeel, easternDigits, bidi.get(), out, error)) return std::string(logical);
        // The last paragraph ends the loop before a newline is added, so the output has as many
        // newlines as the input, including a trailing one.
        if (nl == std::u16string::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

bool hasArabic(std::string_view s) {
    for (char16_t c : toUtf16(s))
        if (isArabicUnit(c)) return true;
    return false;
}

}  // namespace qb::text
