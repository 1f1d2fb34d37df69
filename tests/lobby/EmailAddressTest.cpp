/*
 * Checks the e-mail matcher in two ways. A table fixes the answer for chosen addresses, each with
 * the rule it stands for. A random test then compares the matcher with ICU's regex engine running
 * lobby::kEmailPattern, so the hand-written answer and the pattern cannot drift apart unnoticed.
 * The random texts are valid UTF-8 throughout, so broken input is covered by the table alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "lobby/EmailAddress.h"

namespace {

// why names the rule under test and is printed with the text when a row fails.
struct Case {
    const char* text;
    bool accepted;
    const char* why;
};

// Rows come in near pairs that differ in one point, such as four against five letters in the
// top-level domain, or 255 against 256 in a dotted quad. Non-ASCII text is written as UTF-8 bytes.
// The joiner row splits its literal before the b because a hex escape takes in every hex digit
// that follows, and b is one.
const Case kCases[] = {
    {"ann@example.org", true, "plain address"},
    {"a@example.org", true, "one ASCII letter as local part"},
    {"7@example.org", false, "one digit as local part"},
    {"_@example.org", false, "one underscore as local part"},
    {"ab@example.org", true, "two word characters"},
    {"-_@example.org", true, "two of [\\w-]"},
    {"a.b@example.org", true, "dotted local part with one-letter groups"},
    {"a..b@example.org", false, "empty group in the local part"},
    {".ab@example.org", false, "leading dot in the local part"},
    {"ab.@example.org", false, "trailing dot in the local part"},
    {"ann@e.org", false, "one-letter label"},
    {"ann@9x.org", false, "label beginning with a digit"},
    {"ann@-x.org", false, "label beginning with a hyphen"},
    {"ann@x9-y_z.org", true, "label of letter, digit, hyphen, underscore"},
    {"ann@mail.example.org", true, "two labels"},
    {"ann@mail..org", false, "empty label"},
    {"ann@example.o", false, "one-letter top-level domain"},
    {"ann@example.info", true, "four-letter top-level domain"},
    {"ann@example.email", false, "five-letter top-level domain"},
    {"ann@example.museum", false, "six-letter top-level domain"},
    {"ann@example.ORG", true, "upper-case top-level domain"},
    {"ann@example.o2", false, "digit in the top-level domain"},
    {"ann@example", false, "no top-level domain"},
    {"ann@0.0.0.0", true, "dotted quad of zeros"},
    {"ann@255.255.255.255", true, "dotted quad at the top"},
    {"ann@010.199.249.001", true, "dotted quad with leading zeros"},
    {"ann@256.1.1.1", false, "256 in a dotted quad"},
    {"ann@1.1.1.0255", false, "four digits in a dotted quad"},
    {"ann@1.1.1", false, "three numbers"},
    {"ann@1.1.1.1.1", false, "five numbers"},
    {"\xD0\xB0\xD0\xBD\xD1\x8F@example.org", true, "Cyrillic local part"},
    {"\xD0\xB0@example.org", false, "one Cyrillic letter is not an ASCII letter"},
    {"\xD8\xB9\xD9\x84\xD9\x8A@example.org", true, "Arabic local part"},
    {"ann@\xD0\xBF\xD1\x80\xD0\xB8.org", false, "label not beginning with an ASCII letter"},
    {"ann@x\xD0\xBF\xD1\x80\xD0\xB8.org", true, "label of an ASCII letter and Cyrillic ones"},
    {"ann@example.\xD1\x80\xD1\x84", false, "Cyrillic top-level domain"},
    {"an n@example.org", false, "space in the local part"},
    {"ann@exa mple.org", false, "space in the domain"},
    {" ann@example.org", false, "leading space"},
    {"ann@example.org\n", false, "trailing newline"},
    {"ann@example.org ", false, "trailing space"},
    {"ann@@example.org", false, "two @"},
    {"ann", false, "no @"},
    {"", false, "empty text"},
    {"@example.org", false, "empty local part"},
    {"ann@", false, "empty domain"},
    {"ann+tag@example.org", false, "plus is not a word character"},
    {"\xC3@example.org", false, "broken UTF-8"},
    {"e\xCC\x81@example.org", true, "letter with a combining mark"},
    {"a\xE2\x80\x8D" "b@example.org", true, "zero-width joiner counts as a word character"},
};

TEST(EmailAddress, TableOfAddresses) {
    for (const auto& c : kCases) EXPECT_EQ(lobby::MatchesEmailPattern(c.text), c.accepted) << c.why << ": " << c.text;
}

// The pattern itself, run by ICU's regex engine, agrees with the matcher on short texts made of
// the characters that matter (backtracking stays cheap at these lengths).
TEST(EmailAddress, AgreesWithThePatternOnRandomShortTexts) {
    UErrorCode status = U_ZERO_ERROR;
    const auto pattern = icu::UnicodeString::fromUTF8(lobby::kEmailPattern);
    std::unique_ptr<icu::RegexPattern> re(icu::RegexPattern::compile(pattern, 0, status));
    // A fatal check, since the loop below uses the compiled pattern.
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // Strings rather than chars, because some entries take two or three bytes; picking whole
    // entries never cuts a character in half.
    const std::vector<std::string> alphabet = {"a", "Z", "0", "1", "2", "5", "9", "_", "-", ".", "@", " ",
                                               "\xD0\xB6", "\xCC\x81", "\xE2\x80\xBF", "+"};
    // A fixed seed, so that a text that fails comes back on the next run.
    std::mt19937 rng(7);
    int accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        // 0 to 13 characters, so the empty local part occurs too.
        const int len = static_cast<int>(rng() % 14);
        // Most texts are built around one "@" with a plausible domain, so that both answers occur.
        for (int k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
        static const char* const domains[] = {"cd.ef", "cd.efgh", "cd.efghi", "c.de", "c9.de", "1.2.3.25",
                                              "1.2.3.256", "01.2.3.4", "1.2.3"};
        // Half the texts on average get an "@" and a domain. The extra "ab." label turns a good
        // dotted quad into a bad domain, as in ab.1.2.3.25.
        if (rng() % 2) s += "@" + std::string(rng() % 2 ? "ab." : "") + domains[rng() % std::size(domains)];
        const auto input = icu::UnicodeString::fromUTF8(s);  // the matcher keeps a reference to it
        std::unique_ptr<icu::RegexMatcher> m(re->matcher(input, status));
        ASSERT_TRUE(U_SUCCESS(status));
        // matches() wants the whole text to fit the pattern, where find() would be content with a
        // part of it.
        const bool expected = m->matches(status);
        ASSERT_EQ(lobby::MatchesEmailPattern(s), expected) << s;
        accepted += expected ? 1 : 0;
    }
    // Agreement would mean little if nearly every text were refused, so a fair number must have
    // been accepted.
    EXPECT_GT(accepted, 500);
}

}  // namespace
