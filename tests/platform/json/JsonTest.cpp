/*
 * Pins down how records turn into JSON text and come back. The tests fill the jt records or feed
 * literal texts to the reader, then compare the exact text, the values read or the error message.
 * A result carries ok(), error and value, and value holds the record's defaults after a failure.
 * The first tests settle the field rules: order, missing keys, null, types, ranges and float
 * layout. The later ones turn to the text itself: nesting depth, repeated keys, huge objects and a
 * conformance suite that goes through both the plain parser and a record reader.
 */
#include "platform/json/Json.h"

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/json/TestRecords.h"
#include "tests/support/JsonCases.h"
#include "tests/support/TestSupport.h"

namespace {

using qb::test::readFile;

using qb::json::Json;

TEST(JsonRecord, RoundTripsWithKeysInDeclarationOrder) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would show up as ...992. The scores come out as a, b although sample() lists b first,
    // because std::map sorts its keys.
    const std::string golden = R"({
  "title": "Quiz \"one\"",
  "count": 3,
  "big": 9007199254740993,
  "on": true,
  "rate": 67.0,
  "weight": 0.25,
  "mode": 2,
  "items": [
    {
      "name": "a",
      "id": 1
    },
    {
      "name": null,
      "id": 2
    }
  ],
  "tags": [
    "x",
    "y"
  ],
  "scores": {
    "a": 1,
    "b": 2
  },
  "extra": null,
  "picks": []
})";
    std::string text = qb::json::writeIndented(jt::sample());
    EXPECT_EQ(text, golden);

    auto r = qb::json::read<jt::Outer>(text);
    ASSERT_TRUE(r.ok()) << r.error;
    // sample() sets questIndex to 11, but the field is not in the record's list, so the value read
    // back has the member's own default of 5.
    EXPECT_EQ(r.value.questIndex, 5) << "a left-out field is not read back";
    EXPECT_EQ(r.value.big, 9007199254740993LL);
    EXPECT_EQ(r.value.mode, jt::Mode::Third);
    // Writing the value again compares the fields that have no check of their own here, such as
    // items, tags and scores.
    EXPECT_EQ(qb::json::writeIndented(r.value), golden);
}

TEST(JsonRecord, LeftOutFieldIsNeitherWrittenNorRead) {
    jt::Outer o;
    o.questIndex = 42;
    EXPECT_EQ(qb::json::toJson(o).count("questIndex"), 0u);

    auto r = qb::json::read<jt::Outer>(R"({"questIndex": 99, "count": 1})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.questIndex, 5);
    EXPECT_EQ(r.value.count, 1);
}

TEST(JsonRecord, MissingAndUnknownKeysKeepDefaults) {
    auto r = qb::json::read<jt::Outer>(R"({"big": 4, "unknown": [1, {"x": 2}], "items": [{}]})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.big, 4);
    EXPECT_EQ(r.value.count, 7);
    EXPECT_FALSE(r.value.title.has_value());
    // With no "picks" key the default {1, 2} survives, whereas an explicit null empties the list
    // (see NullReadsAsAbsent).
    EXPECT_EQ(r.value.picks, (std::vector<int>{1, 2}));
    ASSERT_EQ(r.value.items.size(), 1u);
    EXPECT_EQ(r.value.items[0].id, 0);
    EXPECT_FALSE(r.value.items[0].name.has_value());
}

TEST(JsonRecord, NullReadsAsAbsent) {
    auto r = qb::json::read<jt::Outer>(
        R"({"title": null, "count": null, "items": null, "extra": null, "picks": null, "tags": ["a", null]})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_FALSE(r.value.title.has_value());
    EXPECT_EQ(r.value.count, 7) << "a null number keeps its default";
    EXPECT_TRUE(r.value.picks.empty()) << "a null list reads as an empty list";
    // A null element still takes its place in the list, as a default-made string, so the later
    // elements do not move up.
    EXPECT_EQ(r.value.tags, (std::vector<std::string>{"a", ""}));
    EXPECT_FALSE(r.value.extra.has_value());
}

TEST(JsonRecord, WrongTypesAreReportedFailures) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Messages start with the key path, list positions in brackets, and have no prefix when the
    // whole text is at fault. Range cases sit beyond the field's type: 3000000000 is over the int
    // limit of 2147483647, 18446744073709551615 is over the long long limit, and 1e300 fits a
    // double but not the float in rate.
    const Case cases[] = {
        {R"({"title": 5})", "title: expected string, got number"},
        {R"({"count": "7"})", "count: expected integer, got string"},
        {R"({"count": 1.5})", "count: expected integer, got fraction"},
        {R"({"count": 3000000000})", "count: integer out of range"},
        {R"({"count": -3000000000})", "count: integer out of range"},
        {R"({"big": 18446744073709551615})", "big: integer out of range"},
        {R"({"on": 1})", "on: expected boolean, got number"},
        {R"({"rate": "0.1"})", "rate: expected number, got string"},
        {R"({"rate": 1e300})", "rate: number out of range"},
        {R"({"weight": true})", "weight: expected number, got boolean"},
        {R"({"mode": "Third"})", "mode: expected integer, got string"},
        {R"({"items": {}})", "items: expected array, got object"},
        {R"({"items": [{"name": "a"}, {"name": "b"}, {"name": 3}]})", "items[2].name: expected string, got number"},
        {R"({"items": [[]]})", "items[0]: expected object, got array"},
        {R"({"tags": ["a", 2]})", "tags[1]: expected string, got number"},
        {R"({"scores": {"a": 1, "b": "x"}})", "scores.b: expected integer, got string"},
        {R"({"scores": []})", "scores: expected object, got array"},
        {R"({"extra": {"id": false}})", "extra.id: expected integer, got boolean"},
        {R"([1, 2])", "expected object, got array"},
        {R"("text")", "expected object, got string"},
    };
    for (const auto& c : cases) {
        auto r = qb::json::read<jt::Outer>(c.text);
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        // Some cases fail late: items[2].name is refused after two good items have been read. The
        // result must still be a fresh record, with count 7 and no items, rather than a
        // half-filled one.
        EXPECT_EQ(r.value.count, 7) << "a failed read gives the defaults: " << c.text;
        EXPECT_TRUE(r.value.items.empty()) << c.text;
    }
}

TEST(JsonRecord, BrokenTextsAreReportedFailures) {
    const char* texts[] = {"", "{", R"({"count": 1)", R"({"count": 1,})", "{} {}", "nul", "{\"a\":\"\xC3\x28\"}",
                           "{\"a\":\"\xED\xA0\x80\"}", R"({"a": "\uD800"})", "[1]\x01"};
    for (const char* t : texts) {
        auto r = qb::json::read<jt::Outer>(t);
        EXPECT_FALSE(r.ok()) << t;
        EXPECT_FALSE(r.error.empty()) << t;
    }
}

TEST(JsonRecord, FloatsAreWrittenShortestWithADecimalPoint) {
    struct Case {
        float f;
        double d;
        const char* text;
    };
    // Float and double each get the fewest digits that read back to the same value in their own
    // type, so a third takes 8 digits as a float and 16 as a double. The point is kept even before
    // an exponent: 3.0e+20.
    const Case cases[] = {
        {0.0f, 0.0, R"({"f":0.0,"d":0.0})"},
        {67.0f, 67.0, R"({"f":67.0,"d":67.0})"},
        {0.1f, 0.1, R"({"f":0.1,"d":0.1})"},
        {-2.5f, -1.0, R"({"f":-2.5,"d":-1.0})"},
        {1.0f / 3.0f, 1.0 / 3.0, R"({"f":0.33333334,"d":0.3333333333333333})"},
        {16777216.0f, 1e15, R"({"f":16777216.0,"d":1000000000000000.0})"},
        {3.0e20f, 1e-7, R"({"f":3.0e+20,"d":1.0e-07})"},
        {-0.0f, 12345.678, R"({"f":-0.0,"d":12345.678})"},
    };
    for (const auto& c : cases) {
        jt::Num n{c.f, c.d};
        EXPECT_EQ(qb::json::writeCompact(n), c.text);
        auto r = qb::json::read<jt::Num>(c.text);
        ASSERT_TRUE(r.ok()) << r.error;
        // -0.0 compares equal to 0.0, so the sign of zero is pinned by the text comparison above
        // and not by this one.
        EXPECT_EQ(r.value.f, c.f) << c.text;
        EXPECT_EQ(r.value.d, c.d) << c.text;
    }
    // Extremes of the float range, down to the smallest subnormal, are checked for an exact return
    // only; their text is not fixed here.
    for (float f : {FLT_MIN, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, 123.456f, 1e-7f, 3.0e20f}) {
        auto r = qb::json::read<jt::Num>(qb::json::writeCompact(jt::Num{f, 0}));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value.f, f) << qb::json::writeCompact(jt::Num{f, 0});
    }
}

TEST(JsonRecord, CompactAndIndentedForms) {
    jt::Loose l;
    l.any = Json::parse(R"({"k": [1, {}], "e": []})");
    // "z" goes in before "a" and must be written first: OrderedMap keeps insertion order, unlike
    // the std::map in Outer.
    l.ordered["z"] = 1;
    l.ordered["a"] = 2;
    l.texts = {"t", std::nullopt};
    l.small = 65535;
    l.flags = {true, false};
    EXPECT_EQ(qb::json::writeCompact(l),
              R"({"any":{"k":[1,{}],"e":[]},"ordered":{"z":1,"a":2},"texts":["t",null],"small":65535,"flags":[true,false]})");
    EXPECT_EQ(qb::json::writeIndented(jt::Inner{"n", 1}, 4), "{\n    \"name\": \"n\",\n    \"id\": 1\n}");
    EXPECT_EQ(qb::json::writeIndented(Json::array()), "[]");

    auto r = qb::json::read<jt::Loose>(qb::json::writeIndented(l));
    ASSERT_TRUE(r.ok()) << r.error;
    // Loose has no comparison operator, so the two values are compared through their text.
    EXPECT_EQ(qb::json::writeCompact(r.value), qb::json::writeCompact(l));
    // One past each end of unsigned short: 65535 was accepted above, while 65536 and -1 must be
    // refused instead of wrapping round.
    EXPECT_FALSE(qb::json::read<jt::Loose>(R"({"small": 65536})").ok());
    EXPECT_FALSE(qb::json::read<jt::Loose>(R"({"small": -1})").ok());
}

TEST(JsonRecord, NullOptionalIsWrittenAsNull) {
    EXPECT_EQ(qb::json::writeCompact(jt::Inner{}), R"({"name":null,"id":0})");
    jt::Loose l;  // a Json field starts null
    EXPECT_EQ(qb::json::toJson(l)["any"], nullptr);
    auto r = qb::json::read<jt::Loose>(R"({"any": null})");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value.any.is_null());
}

TEST(JsonRecord, BadUtf8InAFieldIsReplacedWhenWritten) {
    // The byte FF cannot occur in UTF-8 and is written as U+FFFD, the bytes EF BF BD. The literal
    // is split because "\xFFb" would take the b as one more hex digit.
    jt::Inner i{std::string("a\xFF" "b"), 0};
    EXPECT_EQ(qb::json::writeCompact(i), "{\"name\":\"a\xEF\xBF\xBD" "b\",\"id\":0}");
}

TEST(JsonRecord, NlohmannConversionsUseTheRecord) {
    Json j = jt::Inner{"n", 3};
    EXPECT_EQ(j.dump(), R"({"name":"n","id":3})");
    EXPECT_EQ(j.get<jt::Inner>().id, 3);
    Json bad = Json::parse(R"({"id": "3"})");
    // nlohmann's get returns the bare value and has no place for an error, so a failed read
    // surfaces here as an exception.
    EXPECT_THROW(bad.get<jt::Inner>(), qb::json::ReadError);
}

TEST(JsonParse, DepthIsBounded) {
    // nested(3) gives "[[[]]]": the text is valid at each depth, so only the bound can refuse it.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(qb::json::parse(nested(qb::json::kMaxDepth)).ok());
    auto deep = qb::json::parse(nested(qb::json::kMaxDepth + 1));
    EXPECT_FALSE(deep.ok());
    EXPECT_NE(deep.error.find("nested deeper"), std::string::npos) << deep.error;
    // A million unclosed brackets must end in an error, not in a stack exhausted by recursion.
    EXPECT_FALSE(qb::json::parse(std::string(1'000'000, '[')).ok());
    EXPECT_FALSE(qb::json::read<jt::Outer>("{\"items\":" + nested(100000) + "}").ok());
}

TEST(JsonParse, RepeatedKeyKeepsTheFirstPlaceAndTheLastValue) {
    auto r = qb::json::parse(R"({"a": 1, "b": 2, "a": {"x": 3}})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(qb::json::writeCompact(r.value), R"({"a":{"x":3},"b":2})");
}

// One object with very many members: built, read and written in linear time (quadratic
// would run for minutes here).
TEST(JsonParse, ObjectWithManyMembers) {
    const int n = 100000;
    std::string text = R"({"ordered": {)";
    // Key numbers run downwards, k100000 first and k1 last, so a container that sorted its keys
    // would begin with k1 and fail the check on begin().
    for (int i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(n - i) + "\":" + std::to_string(i);
    text += "}}";
    auto r = qb::json::read<jt::Loose>(text);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.value.ordered.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(r.value.ordered.begin()->first, "k" + std::to_string(n));
    EXPECT_EQ(qb::json::toJson(r.value)["ordered"].size(), static_cast<std::size_t>(n));
}

TEST(JsonParse, ConformanceSuite) {
    // 'y' texts must be accepted and 'n' texts refused. With any other verdict both outcomes pass,
    // but a refusal still needs a message.
    for (const auto& [name, text, verdict] : qb::test::jsonSuite()) {
        auto r = qb::json::parse(text);
        if (verdict == 'y') {
            EXPECT_TRUE(r.ok()) << name << ": " << r.error;
        } else if (verdict == 'n') {
            EXPECT_FALSE(r.ok()) << name;
        }
        if (!r.ok()) {
            EXPECT_FALSE(r.error.empty()) << name;
        }
        // Every file through a record reader too: a failure or a value, never a crash.
        auto rec = qb::json::read<jt::Outer>(text);
        if (!rec.ok()) {
            EXPECT_FALSE(rec.error.empty()) << name;
        }
        if (r.ok()) {
            (void)qb::json::writeIndented(r.value);
            (void)qb::json::writeCompact(r.value);
        }
    }
}

}  // namespace
