// The match's wire records and the pool as they travel, and how their readers take bad text.
#include <gtest/gtest.h>

#include "match/CollectedNumsMsg.h"
#include "match/GameMngr.h"
#include "match/GameOverMsg.h"
#include "match/GeneratedRandNumMsg.h"
#include "match/QuestionRecvFormat.h"
#include "platform/json/Json.h"

namespace {

// The texts are compared whole, so the field names, their order, the two-space indent and the
// spacing are all part of the format. Renaming or moving a field in a record fails here.
TEST(WireRecords, GoldenTexts) {
    EXPECT_EQ(qb::json::writeIndented(GeneratedRandNumMsg(17, true, 3)),
              "{\n  \"ranNum\": 17,\n  \"isExistInTicket\": true,\n  \"round\": 3\n}");
    EXPECT_EQ(qb::json::writeIndented(GameOverMsg(true, "Ana")),
              "{\n  \"isBingo\": true,\n  \"bingoUserName\": \"Ana\"\n}");
    // A missing name is written as null; the field is not left out.
    EXPECT_EQ(qb::json::writeIndented(GameOverMsg(true, std::nullopt)),
              "{\n  \"isBingo\": true,\n  \"bingoUserName\": null\n}");
    EXPECT_EQ(qb::json::writeIndented(CollectedNumsMsg("Ana", "Ana_u1", "ana@example.org", {4, 19})),
              "{\n  \"userName\": \"Ana\",\n  \"userInternalName\": \"Ana_u1\",\n  \"email\": \"ana@example.org\",\n"
              "  \"collectedNumbers\": [\n    4,\n    19\n  ]\n}");
    // Null and empty text stay distinct: the absent name becomes null while the empty email stays
    // "". An empty list is written as [] on one line.
    EXPECT_EQ(qb::json::writeIndented(CollectedNumsMsg(std::nullopt, "Bo_u2", "", {})),
              "{\n  \"userName\": null,\n  \"userInternalName\": \"Bo_u2\",\n  \"email\": \"\",\n"
              "  \"collectedNumbers\": []\n}");
    QuestionRecvFormat q;
    q.questID = 3;
    q.categoryID = 1;
    q.categoryCode = 2;
    EXPECT_EQ(qb::json::writeIndented(q), "{\n  \"questID\": 3,\n  \"categoryID\": 1,\n  \"categoryCode\": 2\n}");
    // The pool keeps the order it was given, 12, 3, 28, and is not sorted.
    EXPECT_EQ(GameMngr::PoolToJson({12, 3, 28}), "[\n  12,\n  3,\n  28\n]");
    EXPECT_EQ(GameMngr::PoolToJson({}), "[]");
}

TEST(WireRecords, RoundTrips) {
    // The absent email checks that null comes back as absent and not as empty text, which the
    // comparison of whole records would show.
    CollectedNumsMsg c("Ana", "Ana_u1", std::nullopt, {1, 2, 3});
    auto back = qb::json::read<CollectedNumsMsg>(qb::json::writeIndented(c));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value, c);
    // The pool has no record type of its own; it travels as a bare list and is read back as a
    // vector.
    auto pool = qb::json::read<std::vector<int>>(GameMngr::PoolToJson({5, 9, 1}));
    ASSERT_TRUE(pool.ok());
    EXPECT_EQ(pool.value, (std::vector<int>{5, 9, 1}));
}

// A reader either fails with a reason or gives a record with defaults; nothing throws.
struct ParseCase {
    const char* name;
    const char* text;
    // True if the reader should accept the text, even when fields are missing from it.
    bool ok;
};

// Reads each text as a T and checks the outcome against the row. The defaults are what a refused
// text must leave in the result.
template <class T> void runTable(const std::vector<ParseCase>& cases, const T& defaults) {
    for (const auto& c : cases) {
        // Adds the row's name to any failure below, which would otherwise show only the shared
        // line.
        SCOPED_TRACE(c.name);
        qb::json::Result<T> r;
        EXPECT_NO_THROW(r = qb::json::read<T>(c.text));
        EXPECT_EQ(r.ok(), c.ok) << r.error;
        if (!r.ok()) {
            EXPECT_FALSE(r.error.empty());
            // A failed read must not hand out a half-filled record. The truncated text {"ranNum":
            // 4, already holds a good number, yet the result has to equal the defaults.
            EXPECT_EQ(r.value, defaults);
        }
    }
}

TEST(WireRecords, GeneratedRandNumMsgParseTable) {
    // Types are strict in both directions: the text "4" is not taken as a number, 1 is not taken
    // as true, and 4.5 is refused instead of being cut to 4. Missing fields are no error.
    runTable<GeneratedRandNumMsg>({{"empty object", "{}", true},
                                   {"missing field", "{\"ranNum\": 4}", true},
                                   {"wrong type", "{\"ranNum\": \"4\", \"isExistInTicket\": true}", false},
                                   {"bool as number", "{\"ranNum\": 4, \"isExistInTicket\": 1}", false},
                                   {"fraction", "{\"ranNum\": 4.5}", false},
                                   {"array", "[4, true]", false},
                                   {"not JSON", "ranNum=4", false},
                                   {"empty text", "", false},
                                   {"truncated", "{\"ranNum\": 4,", false}},
                                  GeneratedRandNumMsg());
    auto missing = qb::json::read<GeneratedRandNumMsg>("{\"ranNum\": 4}");
    // The field that was present is kept and the others take their defaults: the flag is false and
    // the round is whatever the two-argument constructor gives.
    EXPECT_EQ(missing.value, GeneratedRandNumMsg(4, false));
}

TEST(WireRecords, OtherRecordsParseTables) {
    // The name may be missing, but if present it must fit: 7 is refused, not turned into text.
    runTable<GameOverMsg>({{"empty object", "{}", true},
                           {"missing name", "{\"isBingo\": true}", true},
                           {"wrong type", "{\"isBingo\": \"yes\"}", false},
                           {"name not text", "{\"isBingo\": true, \"bingoUserName\": 7}", false},
                           {"not JSON", "BINGO", false}},
                          GameOverMsg());
    // A null list is accepted where a list with a wrong element is not; one bad element refuses
    // the whole record.
    runTable<CollectedNumsMsg>({{"empty object", "{}", true},
                                {"null list", "{\"collectedNumbers\": null}", true},
                                {"list of text", "{\"collectedNumbers\": [\"1\"]}", false},
                                {"list not a list", "{\"collectedNumbers\": 1}", false},
                                {"not JSON", "{userName: Ana}", false}},
                               CollectedNumsMsg());
    // 99999999999 does not fit a 32-bit int and is refused, not wrapped to some other code. The
    // last row is a bare JSON string, which fails because a record needs an object.
    runTable<QuestionRecvFormat>({{"empty object", "{}", true},
                                  {"missing code", "{\"categoryID\": 2}", true},
                                  {"wrong type", "{\"categoryID\": [2]}", false},
                                  {"too big", "{\"categoryCode\": 99999999999}", false},
                                  {"not JSON", "\"categoryID\"", false}},
                                 QuestionRecvFormat());
    // The mirror image of the records: here an object is the wrong shape and a list the right one.
    runTable<std::vector<int>>({{"empty list", "[]", true},
                                {"object", "{}", false},
                                {"texts", "[\"1\", \"2\"]", false},
                                {"not JSON", "1,2,3", false}},
                               std::vector<int>());
}

}  // namespace
