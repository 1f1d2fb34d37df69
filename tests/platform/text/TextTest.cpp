/*
 * Checks the text helpers: logSafe keeps plain text and valid UTF-8, spells out control bytes,
 * backslashes and stray bytes in hex and cuts long input, while the ASCII helpers fold the case of
 * letters A to Z and leave other bytes alone.
 */
#include <gtest/gtest.h>

#include "platform/text/Text.h"

using namespace qb;

TEST(Text, LogSafeSpellsOutWhatCouldForgeOrFloodALogLine) {
    struct Case {
        const char* name;
        std::string in;
        std::size_t max;
        std::string out;
    };
    // A cut that falls inside a sequence moves to its end: with max 3 the second two-byte letter
    // is kept whole, so four bytes come before the dots.
    const Case cases[] = {
        {"plain text stays", "room 7", 96, "room 7"},
        {"line breaks and controls", "a\nb\x01\x7F", 96, "a\\x0Ab\\x01\\x7F"},
        {"a backslash, so a spelled-out byte is never ambiguous", "a\\x0A", 96, "a\\x5Cx0A"},
        {"valid UTF-8 stays", "caf\xC3\xA9 \xD8\xB9", 96, "caf\xC3\xA9 \xD8\xB9"},
        {"bytes that are not UTF-8", "a\xC3(\xFF", 96, "a\\xC3(\\xFF"},
        {"cut after max bytes", "abcdefgh", 4, "abcd..."},
        {"exactly max bytes is not cut", "abcd", 4, "abcd"},
        {"a sequence is never split", "\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9..."},
        {"empty", "", 96, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::logSafe(c.in, c.max), c.out) << c.name;
}

TEST(Text, LowerCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(text::lowerAscii("Content-TYPE: Ab1_Z"), "content-type: ab1_z");
    EXPECT_EQ(text::lowerAscii("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // É stays: bytes of UTF-8 are kept
    EXPECT_TRUE(text::equalsIgnoringAsciiCase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(text::equalsIgnoringAsciiCase("Content-Length", "Content-Lengths"));
    EXPECT_FALSE(text::equalsIgnoringAsciiCase("a[", "A{"));  // '[' and '{' differ by the case bit only
}
