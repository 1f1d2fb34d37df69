// Writing values straight to text against writing their document: the same bytes, for every field
// type and layout; and strings as nlohmann escapes them.
#include "platform/json/TextWriter.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/json/TestRecords.h"
#include "tests/support/JsonCases.h"

namespace {

using qb::json::Json;

// The reference text: compact, with non-ASCII characters left as they are. The replace handler
// matters because nlohmann's default one throws on invalid UTF-8.
std::string nlohmannText(const std::string& s) { return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(TextWriting, StringsAsNlohmannWritesThem) {
    for (const std::string& t : qb::test::trickyStrings()) {
        qb::json::TextWriter w(-1);
        w.string(t);
        EXPECT_EQ(w.take(), nlohmannText(t)) << t;
        // Through a record, as value and as map key, in nlohmann's layout too.
        jt::Outer o;
        // The same string serves as value and as map key, since keys need the same escaping.
        o.title = t;
        o.scores[t] = 1;
        EXPECT_EQ(qb::json::writeCompact(o), qb::json::writeCompact(qb::json::toJson(o))) << t;
        const jt::Inner i{t, 3};
        const Json doc = qb::json::toJson(i);
        // Inner has just a string and an int, so no floating-point layout is involved and
        // nlohmann's own dump can be the reference, compact and with an indent of 2.
        EXPECT_EQ(qb::json::writeCompact(i), doc.dump(-1, ' ', false, Json::error_handler_t::replace)) << t;
        EXPECT_EQ(qb::json::writeIndented(i), doc.dump(2, ' ', false, Json::error_handler_t::replace)) << t;
    }
}

// Writes v directly and again through its document, then compares the bytes. Indents 0 and -3 are
// edge cases: whatever layout they give, both ways must agree on it.
template <class T> void expectSameText(const T& v, const std::string& what) {
    const Json doc = qb::json::toJson(v);
    EXPECT_EQ(qb::json::writeCompact(v), qb::json::writeCompact(doc)) << what;
    for (int indent : {2, 4, 0, -3}) EXPECT_EQ(qb::json::writeIndented(v, indent), qb::json::writeIndented(doc, indent)) << what;
    // Leaving out the indent must mean the same as passing 2.
    EXPECT_EQ(qb::json::writeIndented(v), qb::json::writeIndented(doc, 2)) << what;
}

TEST(TextWriting, SameTextAsTheDocumentWriter) {
    expectSameText(jt::sample(), "sample");
    expectSameText(jt::Outer{}, "default Outer");
    expectSameText(jt::Inner{}, "default Inner");
    // sample() leaves extra unset and picks empty, so this one fills both and adds the integer
    // extremes.
    jt::Outer full = jt::sample();
    full.extra = jt::Inner{"e", -1};
    full.big = std::numeric_limits<long long>::min();
    full.picks = {std::numeric_limits<int>::max(), 0, -1};
    expectSameText(full, "full Outer");

    jt::Loose l;
    l.any = Json::parse(R"({"k":[1,{},[]],"e":[],"o":{},"f":[0.5,-0.0,1e300,3],"u":18446744073709551615,"s":"\u0001"})");
    l.ordered["z"] = 1;
    l.ordered["a"] = 2;
    l.texts = {"t", std::nullopt, ""};
    l.small = 65535;
    l.flags = {true, false, true};
    expectSameText(l, "Loose");
    expectSameText(jt::Loose{}, "default Loose");

    // Each of the 14 floats is paired with each of the 11 doubles. NaN and infinity have no JSON
    // form; the check asks only that both writers put the same text in their place.
    for (float f : {0.0f, -0.0f, 0.1f, 67.0f, 1.0f / 3.0f, 16777216.0f, 3.0e20f, 1e-7f, FLT_MIN, FLT_MAX, FLT_TRUE_MIN,
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        for (double d : {0.0, 0.1, 1e15, 1e16, 1e-5, 9.99e-6, 1e300, -DBL_MAX, DBL_TRUE_MIN,
                         std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            expectSameText(jt::Num{f, d}, std::to_string(f) + " " + std::to_string(d));
        }
    }

    jt::Custom c;
    c.at = {1, -2};
    c.path = {{3, 4}, {5, 6}};
    // Level's codec writes a negative value as null, so this covers null coming from a codec
    // rather than from an empty optional.
    c.level.value = -1;
    c.colour = jt::Colour::Green;
    c.maybe = jt::Colour::Red;
    c.named = {{"b", {1, 2}}, {"a", {3, 4}}};
    expectSameText(c, "Custom");
    expectSameText(jt::Custom{}, "default Custom");

    // Values that are not records.
    expectSameText(std::vector<int>{}, "empty list");
    expectSameText(std::vector<int>{1, 2}, "list");
    // An empty inner list sits beside a filled one, so both bracket layouts occur at the same
    // depth.
    expectSameText(std::vector<std::vector<jt::Inner>>{{}, {jt::Inner{}}}, "nested lists");
    expectSameText(std::optional<jt::Inner>{}, "absent");
    expectSameText(std::string("s"), "string");
    expectSameText(jt::Mode::Third, "enum");
    // Colour's codec writes the name "green", whereas Mode, which has no codec of its own, goes
    // out as its number.
    expectSameText(jt::Colour::Green, "enum with its own codec");
}

}  // namespace
