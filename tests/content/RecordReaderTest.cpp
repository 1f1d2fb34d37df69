// The records read from text (qb::json::read, straight from the parser's events) against the
// document road (parse, then fromJson): the same texts are taken and refused, with the same
// values and the same messages, over the records' own shapes and the shipped files.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/CampaignsUpdateData.h"
#include "content/Quiz.h"
#include "content/User.h"
#include "content/UserRegistrationData.h"
#include "platform/json/Json.h"
#include "tests/support/JsonCases.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The document road: parse, require an object, convert.
template <class T> qb::json::Result<T> documentRead(std::string_view text) {
    // Parsing runs to the end before any conversion starts, so a syntax error anywhere wins over a
    // wrong type. Each failure carries a default T{}, which expectSame relies on when it checks
    // the value of a refused text.
    auto doc = qb::json::parse(text);
    if (!doc.ok()) return qb::json::Result<T>{T{}, doc.error};
    // The message is built word for word as the streaming reader must give it: for "[]" the test
    // compares the whole "expected object, got ..." string.
    if (!doc.value.is_object())
        return qb::json::Result<T>{T{}, std::string("expected object, got ") + qb::json::typeName(doc.value)};
    return qb::json::fromJson<T>(doc.value);
}

// Agreement is all this asks for: both roads may refuse a text. A fatal ASSERT_EQ returns from
// this helper only, so the caller still goes on to the next record type. Pass sameMessage as false
// when a text has several faults and the two roads may each meet a different one first.
template <class T> void expectSame(const std::string& text, bool sameMessage, const std::string& what) {
    auto a = qb::json::read<T>(text);
    auto b = documentRead<T>(text);
    ASSERT_EQ(a.ok(), b.ok()) << what << "\nstreaming: " << a.error << "\ndocument: " << b.error;
    if (a.ok()) {
        EXPECT_TRUE(a.value == b.value) << what;
    } else if (sameMessage) {
        EXPECT_EQ(a.error, b.error) << what;
    }
    // A refused text must leave the value as a default record, so nothing read before the fault
    // leaks out.
    EXPECT_TRUE(a.value == T{} || a.ok()) << what;
}

// Each text goes through all four types, although most are shaped for one: to the others its keys
// are foreign, which tests how both roads pass over values they do not know.
void expectSameForAll(const std::string& text, bool sameMessage, const std::string& what) {
    expectSame<CampaignsUpdateData>(text, sameMessage, what + " (catalogue)");
    expectSame<Quiz>(text, sameMessage, what + " (quiz)");
    expectSame<User>(text, sameMessage, what + " (user)");
    expectSame<UserRegistrationData>(text, sameMessage, what + " (form)");
}

TEST(RecordTextReading, SameResultsAndMessagesAsTheDocumentReader) {
    // The ids of 3000000000 and -3000000000 lie outside a signed 32-bit integer. The text with a
    // zero byte needs its explicit length, since a plain literal would end at that byte. The last
    // two differ by one level: 511 brackets inside the object make a depth of 512, and 512
    // brackets make 513.
    const std::vector<std::string> texts = {
        "", "  ", "{", "}", "{}", "[]", "null", "0", "\"s\"", "true", "{\"a\":1} x", "{\"a\":\"\xC3\"}",
        std::string("{\"a\":\"\0\"}", 8),
        R"({"campaigns":null,"questionList":null,"statsQuestAnsList":null,"userName":null})",
        R"({"campaigns":5})", R"({"campaigns":[5]})", R"({"campaigns":[{"id":"6"}]})",
        R"({"campaigns":[{"id":3000000000}]})", R"({"campaigns":[{"id":-3000000000}]})",
        R"({"campaigns":[{"id":1.5}]})", R"({"campaigns":[{"id":7.0}]})", R"({"campaigns":[{"id":1e300}]})",
        R"({"campaigns":[{"id":-0.0}]})", R"({"campaigns":[{"name":7}]})", R"({"campaigns":[{"name":null}]})",
        R"({"campaigns":[{"compatibleGames":[null,"a",1]}]})",
        R"({"campaigns":[{},{"questions":[{"category":[]}]}]})",
        R"({"campaigns":[{"questions":[{"category":null,"answers":[{"isCorrect":true,"translations":[{}]}]}]}]})",
        R"({"campaigns":[{"questions":[{"answers":[{"isCorrect":1}]}]}]})",
        R"({"campaigns":[{"unknown":{"deep":[[[{"x":[1,2,{"y":null}]}]]]},"id":2}]})",
        R"({"questionList":[{"bonus":"0"}]})", R"({"questionList":[{"bonus":1e300}]})",
        R"({"questionList":[{"bonus":12,"time":-1.25,"audio":{"a":[1]},"quest_sprite":[true]}]})",
        R"({"questionList":[{"id":1,"answers":[{"answer":"a"}],"answers":[]}]})",
        R"({"campaigns":[{"id":1}],"campaigns":[{"id":2}]})",
        R"({"userAge":"12"})", R"({"userAge":12.0,"scores":3,"playTime":"01:00"})",
        R"({"statsQuestAnsList":[{"questIndex":5,"categoryID":3,"questionID":9,"isCorrect":false}]})",
        R"({"savingCatgryData":{}})", R"({"savingCatgryData":[null,{"headerName":null}]})",
        R"({"userName":"a","userEmail":"b","userAge":null,"userDivision":"c"})", R"({"userAge":12})",
        "{\"x\":" + std::string(511, '[') + std::string(511, ']') + "}",
        "{\"x\":" + std::string(512, '[') + std::string(512, ']') + "}",
    };
    for (const std::string& t : texts) expectSameForAll(t, true, t.substr(0, 80));
    // Too deep and of the wrong type: refused for one or the other.
    expectSameForAll("{\"campaigns\":" + std::string(600, '[') + std::string(600, ']') + "}", false, "deep");
}

TEST(RecordTextReading, SameResultsOverTheConformanceSuiteAndTheShippedFiles) {
    for (const auto& file : qb::test::jsonSuite()) {
        // A text with two faults may be refused for either, so only the verdict must agree.
        expectSameForAll(file.text, false, file.name);
        // Inside an object the text gets past the check for a top-level object, so arrays and
        // plain values from the suite are read as the value of an unknown key.
        expectSameForAll("{\"x\":" + file.text + "}", false, file.name + " inside");
    }
    expectSame<CampaignsUpdateData>(qb::test::readFile(qb::test::sourceDir() / "samples/content/api/v1/campaigns.json"), true,
                                    "sample catalogue");
    expectSame<Quiz>(qb::test::readFile(qb::test::sourceDir() / "resources/Quiz/DefaultQuestions.json"), true,
                     "default questions");
}

TEST(RecordTextReading, AnEarlierValueOfAKeyGivenTwiceMustBeValidToo) {
    // The parsed document keeps only the last value, 3, so the string is gone before conversion.
    // The streaming reader converts "x" when it meets it and refuses. The two roads differ here on
    // purpose, which is why the repeated keys in the list above have valid values both times.
    const std::string text = R"({"userAge":"x","userAge":3})";
    EXPECT_TRUE(documentRead<User>(text).ok());
    auto r = qb::json::read<User>(text);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "userAge: expected integer, got string");
}

}  // namespace
