// Reading from text (straight from the parser's events) against the document road (parse, then
// fromJson): the same texts are taken and refused, with the same values and messages, for every
// field type, the codecs from elsewhere among them.
#include "platform/json/TextReader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/json/TestRecords.h"
#include "tests/support/JsonCases.h"
#include "tests/support/TestSupport.h"

namespace {

using qb::test::readFile;

using qb::json::Json;

// The document road, with the rule of a record's text: it must be an object.
template <class T> qb::json::Result<T> documentRead(std::string_view text) {
    auto doc = qb::json::parse(text);
    if (!doc.ok()) return qb::json::Result<T>{T{}, doc.error};
    if constexpr (qb::json::Record<T>) {
        if (!doc.value.is_object())
            return qb::json::Result<T>{T{}, std::string("expected object, got ") + qb::json::typeName(doc.value)};
    }
    return qb::json::fromJson<T>(doc.value);
}

template <class T> void expectSame(const std::string& text, bool sameMessage, const std::string& what) {
    auto a = qb::json::read<T>(text);
    auto b = documentRead<T>(text);
    ASSERT_EQ(a.ok(), b.ok()) << what << "\ntext: " << a.error << "\ndocument: " << b.error;
    // Values are compared through the document writer, which both roads share with nothing here.
    EXPECT_EQ(qb::json::writeCompact(qb::json::toJson(a.value)), qb::json::writeCompact(qb::json::toJson(b.value)))
        << what;
    if (!a.ok()) {
        EXPECT_FALSE(a.error.empty()) << what;
        if (sameMessage) {
            EXPECT_EQ(a.error, b.error) << what;
        }
        EXPECT_EQ(qb::json::writeCompact(qb::json::toJson(a.value)), qb::json::writeCompact(qb::json::toJson(T{})))
            << what << ": a failed read gives a default value";
    }
}

void expectSameForAll(const std::string& text, bool sameMessage, const std::string& what) {
    expectSame<jt::Outer>(text, sameMessage, what + " (Outer)");
    expectSame<jt::Loose>(text, sameMessage, what + " (Loose)");
    expectSame<jt::Num>(text, sameMessage, what + " (Num)");
    expectSame<jt::Custom>(text, sameMessage, what + " (Custom)");
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string manyKeys(const std::string& prefix, int n, const std::string& repeats) {
    std::string t = "{";
    for (int i = 0; i < n; ++i) t += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + std::to_string(i);
    return t + repeats + "}";
}

TEST(TextReading, SameResultsAndMessagesAsTheDocumentRoad) {
    const std::vector<std::string> texts = {
        // Not a record's text.
        "", "  ", "{", "}", "[]", "null", "0", "-1.5", "\"s\"", "true", "{\"a\":1} x", "{} {}", "{\"a\":\"\xC3\"}",
        std::string("{\"a\":\"\0\"}", 8), R"({"a":1,})", R"({"a" 1})", "{\"a\":1e400}",
        // Every field type, each taken and refused.
        "{}", R"({"unknown":{"deep":[[[{"x":[1,2,{"y":null}]}]]]},"count":2})",
        R"({"title":null,"count":null,"items":null,"extra":null,"picks":null,"tags":["a",null]})",
        R"({"title":5})", R"({"title":{"a":1}})", R"({"count":"7"})", R"({"count":1.5})", R"({"count":7.0})",
        R"({"count":-0.0})", R"({"count":3000000000})", R"({"count":-3000000000})", R"({"count":1e300})",
        R"({"big":-9223372036854775808})", R"({"big":9223372036854775808})", R"({"big":1e19})",
        R"({"big":18446744073709551615})", R"({"on":1})", R"({"on":false})", R"({"rate":3})", R"({"rate":"0.1"})",
        R"({"rate":1e300})", R"({"rate":-3.4028235e38})", R"({"weight":18446744073709551615})",
        R"({"weight":true})", R"({"mode":2})", R"({"mode":2.0})", R"({"mode":true})", R"({"mode":"Third"})",
        R"({"items":{}})", R"({"items":[{"name":"a"},{"id":"x"}]})", R"({"items":[[]]})", R"({"items":[null,{}]})",
        R"({"scores":{"a":1,"b":"x"}})", R"({"scores":[]})", R"({"scores":{"b":2,"a":1}})",
        R"({"extra":{"id":false}})", R"({"extra":{"name":{"deep":[1]}}})", R"({"extra":{"id":1}})",
        R"({"texts":["a",null,3]})", R"({"small":65536})", R"({"small":-1})", R"({"small":1.0})",
        R"({"flags":[true,null,false]})", R"({"flags":[1]})", R"({"flags":{}})",
        R"({"any":[1,2.5,-3,18446744073709551615,"s",true,null,{},[]]})", R"({"any":{"a":{"b":[{"c":null}]}}})",
        R"({"ordered":{"z":1,"a":2}})", R"({"ordered":{"z":"1"}})", R"({"ordered":[]})", R"({"ordered":null})",
        // A key given twice: the last value, in the first one's place.
        R"({"count":5,"count":null})", R"({"count":5,"count":6})", R"({"picks":[3],"picks":null})",
        R"({"extra":{"id":1},"extra":null})", R"({"extra":{"id":1},"extra":{"name":"n"}})",
        R"({"items":[{"id":1}],"items":[{"name":"b"}]})", R"({"scores":{"a":1,"b":2,"a":3}})",
        R"({"ordered":{"z":1,"a":2,"z":3}})", R"({"any":{"a":1,"b":[1],"a":{"x":2}},"any":{"c":3,"c":4}})",
        R"({"ordered":{}})", "{\"ordered\":" + manyKeys("k", 12, ",\"k3\":99,\"k0\":-1") + "}",
        "{\"any\":" + manyKeys("k", 12, ",\"k11\":[1],\"k0\":null,\"new\":1") + "}",
        // Codecs from elsewhere: read from a document of the value, with the key path.
        R"({"at":[1,2],"path":[[3,4],[5,6]],"level":null,"colour":"green","maybe":"red","inner":{}})",
        R"({"at":[1]})", R"({"at":"x"})", R"({"at":null})", R"({"at":[1,2],"at":null})", R"({"at":[1,2],"at":[3,4]})",
        R"({"path":[[1,2],"x"]})", R"({"path":[[1,2],[3,[4]]]})", R"({"level":5})", R"({"level":"x"})",
        R"({"level":5,"level":null})", R"({"colour":1})", R"({"colour":"blue"})", R"({"maybe":null})",
        R"({"maybe":"red","maybe":"green"})", R"({"inner":{"id":3}})", R"({"inner":{"id":3},"inner":{"name":"x"}})",
        R"({"inner":null})", R"({"named":{"a":[1,2],"b":[3,4],"a":[5,6]}})", R"({"named":{"a":{}}})",
        // Depth: the bound counts every open container, whichever road fills it.
        "{\"x\":" + nested(511) + "}", "{\"x\":" + nested(512) + "}", "{\"any\":" + nested(511) + "}",
        "{\"any\":" + nested(512) + "}", "{\"at\":" + nested(511) + "}", "{\"at\":" + nested(512) + "}",
        "{\"items\":[{\"extra\":{\"name\":" + nested(508) + "}}]}",
    };
    for (const std::string& t : texts) expectSameForAll(t, true, t.substr(0, 80));
}

TEST(TextReading, SameVerdictsOverTheConformanceSuite) {
    for (const auto& [name, text, verdict] : qb::test::jsonSuite()) {
        // A text with two faults may be refused for either, so only the verdict must agree.
        expectSameForAll(text, false, name);
        expectSameForAll("{\"x\":" + text + "}", false, name + " as an unknown key's value");
        expectSame<jt::Loose>("{\"any\":" + text + "}", false, name + " as a document value");
        expectSame<jt::Custom>("{\"named\":{\"p\":" + text + "}}", false, name + " as another codec's value");
        expectSame<Json>(text, false, name + " as a document");
    }
}

// The text is read once, front to back: a value is checked when it comes, even if the same key
// comes again later (the document road sees the last value only).
TEST(TextReading, AnEarlierValueOfAKeyGivenTwiceMustBeValidToo) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"({"count":"x","count":3})", "count: expected integer, got string"},
        {R"({"scores":{"a":"x","a":1}})", "scores.a: expected integer, got string"},
        {R"({"items":[{"id":1.5}],"items":[]})", "items[0].id: expected integer, got fraction"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(documentRead<jt::Outer>(c.text).ok()) << c.text;
        auto r = qb::json::read<jt::Outer>(c.text);
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error, c.error);
    }
}

// A whole text read as a record is an object; a text read as something else follows that
// thing's rule for null.
TEST(TextReading, OnlyARecordRefusesABareNull) {
    EXPECT_EQ(qb::json::read<jt::Inner>("null").error, "expected object, got null");
    EXPECT_EQ(qb::json::read<jt::Inner>(" null ").error, "expected object, got null");
    auto list = qb::json::read<std::vector<int>>("null");
    ASSERT_TRUE(list.ok()) << list.error;
    EXPECT_TRUE(list.value.empty());
    auto maybe = qb::json::read<std::optional<jt::Inner>>("null");
    ASSERT_TRUE(maybe.ok()) << maybe.error;
    EXPECT_FALSE(maybe.value.has_value());
    auto level = qb::json::read<jt::Level>("null");
    ASSERT_TRUE(level.ok()) << level.error;
    EXPECT_EQ(level.value.value, -1);
    auto doc = qb::json::read<Json>("null");
    ASSERT_TRUE(doc.ok());
    EXPECT_TRUE(doc.value.is_null());
}

// One object with very many members, as a document value and as a parsed text: linear time
// (quadratic would run for minutes here), the last value of a repeated key in the first place.
TEST(TextReading, DocumentsWithManyMembers) {
    const int n = 100000;
    const std::string object = manyKeys("k", n, ",\"k7\":-7");
    auto doc = qb::json::parse(object);
    ASSERT_TRUE(doc.ok()) << doc.error;
    ASSERT_EQ(doc.value.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(doc.value.begin().key(), "k0");
    EXPECT_EQ(doc.value["k7"], -7);
    auto rec = qb::json::read<jt::Loose>("{\"any\":" + object + "}");
    ASSERT_TRUE(rec.ok()) << rec.error;
    EXPECT_EQ(rec.value.any, doc.value);
}

TEST(TextReading, CodecsFromElsewhereGetTheirValueAndTheKeyPath) {
    auto r = qb::json::read<jt::Custom>(
        R"({"at":[1,2],"path":[[3,4]],"level":null,"colour":"green","maybe":"red","inner":{"id":3},"named":{"p":[5,6]}})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.at.y, 2);
    ASSERT_EQ(r.value.path.size(), 1u);
    EXPECT_EQ(r.value.path[0].x, 3);
    EXPECT_EQ(r.value.level.value, -1);
    EXPECT_EQ(r.value.colour, jt::Colour::Green);
    EXPECT_EQ(r.value.maybe, jt::Colour::Red);
    EXPECT_EQ(r.value.inner.name, "preset") << "a nested record keeps its own defaults";
    EXPECT_EQ(r.value.inner.id, 3);
    EXPECT_EQ(r.value.named.at("p").y, 6);
    EXPECT_EQ(qb::json::read<jt::Custom>(R"({"named":{"p":[5,6],"q":[7]}})").error, "named.q: expected [x, y]");
    EXPECT_EQ(qb::json::read<jt::Custom>(R"({"colour":2})").error, "colour: expected a colour name");
}

}  // namespace
