/*
 * Supplies JSON test inputs from two sources: conformance files read from disk and strings built
 * in code. Each set is built on first use and then shared by reference for the rest of the run.
 */
#include "tests/support/JsonCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace qb::test {

const std::vector<SuiteText>& jsonSuite() {
    static const std::vector<SuiteText> suite = [] {
        std::vector<SuiteText> out;
        const auto dir = testdataDir() / "JSONTestSuite" / "test_parsing";
        std::error_code ec;
        // With the error code, a directory that cannot be opened gives an empty loop instead of an
        // exception, and the count check below reports it.
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            // The letter before the underscore is the verdict: "y_array_empty.json" gives 'y'. The
            // size test must come before name[1] is read.
            if (e.path().extension() != ".json" || name.size() < 2 || name[1] != '_') continue;
            out.push_back({name, readFile(e.path()), name[0]});
        }
        // Directory iteration has no specified order.
        std::sort(out.begin(), out.end(), [](const SuiteText& a, const SuiteText& b) { return a.name < b.name; });
        return out;
    }();
    const auto count = [](char v) { return std::count_if(suite.begin(), suite.end(), [v](const SuiteText& s) { return s.verdict == v; }); };
    // Runs on every call, not just the first, so each test that asks for a short suite fails. The
    // failure is non-fatal and the list is still returned.
    if (count('y') < 90 || count('n') < 180 || count('i') < 30)
        ADD_FAILURE() << "the JSON conformance suite is missing or short under " << testdataDir() << " (" << suite.size()
                      << " files)";
    return suite;
}

const std::vector<std::string>& trickyStrings() {
    static const std::vector<std::string> strings = [] {
        // The string with a NUL inside needs its explicit length of 12, as a plain literal would
        // end at "nul ".
        std::vector<std::string> s = {
            "",
            "plain",
            "quote \" backslash \\ slash /",
            "line\nbreak\ttab\rcr\bbs\ffeed",
            std::string("nul \0 inside", 12),
            "\x01\x1f\x7f",
            "Ā ß Жж سؤال € 𝄞",  // two-, three- and four-byte forms
            "\xC3",              // cut short at the end
            "\xC3(",             // bad continuation
            "\x80 lone continuation",
            "\xC0\x80 overlong",
            "\xE0\x80\xAF overlong",
            "\xED\xA0\x80 surrogate",
            "\xED\x9F\xBF last before the surrogates",
            "\xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF edges",
            "\xF4\x90\x80\x80 above U+10FFFF",
            "\xF0\x9D\x84",  // four-byte form cut short
            "\xFF\xFE",
            "ok \xE2\x82\xAC then \xE2\x82",
            "\"\n\" bad \xFF then escapes \\",
        };
        // Puts each of the 128 ASCII codes, NUL included, between two letters; code 10 gives a, a
        // newline, b.
        for (int c = 0; c < 0x80; ++c) s.push_back("a" + std::string(1, static_cast<char>(c)) + "b");
        return s;
    }();
    return strings;
}

}  // namespace qb::test
