// The sign-up form's linear e-mail matcher against the form's own pattern run by ICU's
// backtracking regex engine: the same verdict on every text. The reference is exponential on
// near-misses, so texts are short and the engine has a time limit (a text it gives up on is
// skipped, not judged).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "lobby/EmailAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 48) return 0;
    static std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> re(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(lobby::kEmailPattern), 0, status));
        if (U_FAILURE(status)) std::abort();
        return re;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool fast = lobby::MatchesEmailPattern(text);

    // ICU replaces broken UTF-8 with U+FFFD, which the matcher refuses as a whole; judge only
    // texts that survive the conversion unchanged.
    const auto input = icu::UnicodeString::fromUTF8(text);
    std::string back;
    input.toUTF8String(back);
    if (back != text || text.find('\0') != std::string::npos) {
        if (back != text && fast) std::abort();  // not UTF-8: never a match
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(input, status));
    if (U_FAILURE(status)) std::abort();
    m->setTimeLimit(200, status);  // steps of ICU's match engine, in units of about a million
    const bool slow = m->matches(status);
    if (status == U_REGEX_TIME_OUT) return 0;
    if (U_FAILURE(status)) std::abort();
    if (slow != fast) std::abort();
    return 0;
}
