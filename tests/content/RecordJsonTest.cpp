// The JSON forms of the catalogue, the question file, the player record and the stored sign-up
// form: exact texts, round trips, and what the readers make of bad or partial input.
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/CampaignsUpdateData.h"
#include "content/Quiz.h"
#include "content/User.h"
#include "content/UserRegistrationData.h"
#include "platform/json/Json.h"
#include "platform/runtime/Log.h"
#include "tests/support/JsonCases.h"

namespace {

// The capture must be declared before the logger, because members are initialised in this order
// and the logger takes it as its sink. Both share ownership of it, and tests read the messages
// back through lines.
struct CapturedLog {
    std::shared_ptr<qb::LogCapture> lines = std::make_shared<qb::LogCapture>();
    spdlog::logger log{"records", lines};
};

// ---------------------------------------------------------------------------------------------
// Player record

const char* const kEmptyUser = R"({
  "username": null,
  "userInternalName": null,
  "userEmail": null,
  "userAge": 0,
  "division": null,
  "quizScore": 0,
  "totalScore": 0,
  "scores": 0.0,
  "playTime": null,
  "totalRounds": 0,
  "totalWrongAnswers": 0,
  "totalCorrectAnswers": 0,
  "totalAttemptedQuestions": 0,
  "savingCatgryData": [],
  "statsQuestAnsList": []
})";

// The constructor with three arguments leaves its mark here: userInternalName and playTime are
// empty texts and totalRounds is 1, where a default record has null, null and 0. The division
// stays null in both.
const char* const kPlayedUser = R"({
  "username": "Mira",
  "userInternalName": "",
  "userEmail": "mira@example.org",
  "userAge": 12,
  "division": null,
  "quizScore": 0,
  "totalScore": 30,
  "scores": 0.0,
  "playTime": "",
  "totalRounds": 1,
  "totalWrongAnswers": 1,
  "totalCorrectAnswers": 1,
  "totalAttemptedQuestions": 2,
  "savingCatgryData": [
    {
      "headerName": "Animals",
      "catgryScannedTimes": 2,
      "categoryCorrectAnsCount": 1,
      "categoryWrongAnsCount": 1
    }
  ],
  "statsQuestAnsList": [
    {
      "questionID": 102,
      "questionCategory": 11,
      "categoryName": "Animals",
      "isCorrect": true
    },
    {
      "questionID": 105,
      "questionCategory": 12,
      "categoryName": "Space",
      "isCorrect": false
    }
  ]
})";

// The totals fit the rows: one correct and one wrong answer make two attempted questions. Any
// change here has to be made in kPlayedUser as well, since the two are compared as exact text.
User playedUser() {
    User u("Mira", "mira@example.org", 12);
    u.totalScore = 30;
    u.totalWrongAnswers = 1;
    u.totalCorrectAnswers = 1;
    u.totalAttemptedQuestions = 2;
    // The list pointers are used without a check because the constructor already made both lists.
    u.savingCatgryData->push_back(SavedCategory{"Animals", 2, 1, 1});
    // The leading 4 and 11 are the in-memory questIndex and categoryID and do not appear in the
    // written text. The row is written from 102, the second 11, "Animals" and true.
    u.statsQuestAnsList->emplace_back(4, 11, 102, 11, "Animals", true);
    u.statsQuestAnsList->emplace_back(9, 12, 105, 12, "Space", false);
    return u;
}

// Both lists of a default record are written as [], not null, so the constructor must have created
// them.
TEST(UserJson, EmptyRecordWritesNullTextsZeroNumbersAndEmptyLists) { EXPECT_EQ(User().ToJson(), kEmptyUser); }

// Comparing the whole text also pins down the key order, the indent of two spaces and the form of
// numbers, such as 0.0 for a float.
TEST(UserJson, PlayedRecordWritesAnswerRowsWithFourKeys) { EXPECT_EQ(playedUser().ToJson(), kPlayedUser); }

TEST(UserJson, RoundTripKeepsEveryFieldButTheInMemoryRowFields) {
    User original = playedUser();
    // The division and the play time get real values here, so the round trip covers them with more
    // than null or an empty text.
    original.division = "North";
    original.playTime = "03:20";
    auto back = User::Read(original.ToJson());
    ASSERT_TRUE(back.ok()) << back.error;
    const User& u = back.value;
    ASSERT_EQ(u.statsQuestAnsList->size(), 2u);
    // The written rows carry neither of these two fields, so after reading they hold 0 instead of
    // the 4 and 11 that playedUser() put in the first row.
    for (const StatisticsAnswer& row : *u.statsQuestAnsList) {
        EXPECT_EQ(row.questIndex, 0);
        EXPECT_EQ(row.categoryID, 0);
    }
    // With the two in-memory fields cleared the records are equal.
    for (StatisticsAnswer& row : *original.statsQuestAnsList) row.questIndex = row.categoryID = 0;
    EXPECT_EQ(u, original);
    EXPECT_EQ(u.ToJson(), original.ToJson());
}

// The questIndex key stands at the top level, where the record has no such field, so it is passed
// over like "extra". A null list counts as an absent one: the pointer stays set and the list is
// empty, so code that follows it keeps working.
TEST(UserJson, ReadKeepsConstructorValuesForAbsentKeysAndIgnoresUnknownOnes) {
    auto r = User::Read(R"({"username":"Ana","questIndex":3,"statsQuestAnsList":null,"extra":{"a":[1]}})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.username, "Ana");
    EXPECT_EQ(r.value.userEmail, std::nullopt);
    ASSERT_TRUE(r.value.statsQuestAnsList);
    EXPECT_TRUE(r.value.statsQuestAnsList->empty());
    ASSERT_TRUE(r.value.savingCatgryData);
    // Unknown keys are not carried along: reading a text and writing it again drops them.
    EXPECT_EQ(r.value.ToJson().find("extra"), std::string::npos);
}

// The source gets values that differ from what the constructor gives the target, for instance 4
// rounds against 1, so a field that UpdateData left out would show in the comparison.
TEST(UserUpdateData, CopiesAllButDivisionAndSharesTheLists) {
    User target("Old", "old@example.org", 0);
    target.division = "Blue";
    User source = playedUser();
    source.division = "Red";
    source.userInternalName = "Mira_42";
    source.playTime = "01:05";
    source.quizScore = 3;
    source.scores = 2.5f;
    source.totalRounds = 4;
    target.UpdateData(source);
    EXPECT_EQ(target.division, "Blue");
    // The division is the one expected difference. Once it is made equal, a single comparison
    // covers the remaining fields.
    target.division = source.division;
    EXPECT_EQ(target, source);
    // This compares the pointers, not the contents: both users now hold the same list object.
    EXPECT_EQ(target.statsQuestAnsList, source.statsQuestAnsList);
    source.statsQuestAnsList->emplace_back(1, 13, 110, 13, "Geography", true);
    // The source's two rows plus the new one are seen through the target as well. After
    // UpdateData, a change to either user's lists shows in both.
    EXPECT_EQ(target.statsQuestAnsList->size(), 3u);
    source.savingCatgryData->push_back(SavedCategory{"Space", 1, 0, 1});
    EXPECT_EQ(target.savingCatgryData->size(), 2u);
}

// The form is written on one line without spaces, unlike the indented player record. Its age is an
// optional text and not a number, and it is still written as null when absent.
TEST(UserRegistrationDataJson, CompactWithNullAge) {
    UserRegistrationData form;
    form.userName = "Mira";
    form.userEmail = "mira@example.org";
    form.userDivision = "North";
    const std::string text = form.ToJson();
    EXPECT_EQ(text, R"({"userName":"Mira","userEmail":"mira@example.org","userAge":null,"userDivision":"North"})");
    auto back = UserRegistrationData::Read(text);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value, form);
    EXPECT_EQ(UserRegistrationData().ToJson(),
              R"({"userName":null,"userEmail":null,"userAge":null,"userDivision":null})");
}

// ---------------------------------------------------------------------------------------------
// Question file

const char* const kQuiz = R"({
  "questionList": [
    {
      "id": 101,
      "question": "Which planet is closest to the Sun?",
      "index": 0,
      "categoryID": 12,
      "categoryName": "Space",
      "typeIndex": 7,
      "catgryCode": "7",
      "answers": [
        {
          "answer": "Mercury",
          "isCorrect": true
        },
        {
          "answer": "Venus",
          "isCorrect": false
        }
      ],
      "audio": null,
      "videoPath": null,
      "spritePath": "/data/UpdateData/QuestionsImgs/Dravani/en/0.png",
      "quest_sprite": null,
      "rightAnswer": 0,
      "bonus": 0.0,
      "time": 0.0
    }
  ]
})";

// Fields not set here, such as index, rightAnswer, bonus and time, rely on their defaults to match
// the zeros in kQuiz. A changed default in Question would therefore break the comparison.
Quiz oneQuestionQuiz() {
    Question q;
    q.id = 101;
    q.question = "Which planet is closest to the Sun?";
    q.categoryID = 12;
    q.categoryName = "Space";
    q.typeIndex = 7;
    q.catgryCode = "7";
    q.answers = {Answer{"Mercury", true}, Answer{"Venus", false}};
    q.spritePath = "/data/UpdateData/QuestionsImgs/Dravani/en/0.png";
    return Quiz{{q}};
}

// The audio and quest_sprite slots refer to loaded objects and not to stored values, so they
// appear as null, while the picture's path is written as text.
TEST(QuizJson, WritesEveryFieldWithReferencesAsNull) { EXPECT_EQ(oneQuestionQuiz().ToJson(), kQuiz); }

TEST(QuizJson, ReadsTheFileBackAndIgnoresWhatReferencesHold) {
    auto r = Quiz::Read(kQuiz);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value, oneQuestionQuiz());
    // A file whose reference slots hold something (another writer) still reads, without them.
    std::string odd = kQuiz;
    // The 13 is the length of the replaced text, "audio": null with its quotes and the space. An
    // object in this slot is accepted, whereas an object in place of a list makes the whole read
    // fail.
    odd.replace(odd.find("\"audio\": null"), 13, R"("audio": {"instanceID": 5})");
    auto o = Quiz::Read(odd);
    ASSERT_TRUE(o.ok()) << o.error;
    EXPECT_FALSE(o.value.questionList[0].audio);
    EXPECT_EQ(o.value, oneQuestionQuiz());
}

// Absent texts stay nullopt rather than becoming empty, numbers stay 0 and flags false. The same
// holds inside nested records: the answer "x" has no isCorrect key and is taken as wrong.
TEST(QuizJson, MissingKeysKeepDefaults) {
    auto r = Quiz::Read(R"({"questionList":[{"id":3,"answers":[{"answer":"x"}]}]})");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.value.questionList.size(), 1u);
    const Question& q = r.value.questionList[0];
    EXPECT_EQ(q.id, 3);
    EXPECT_EQ(q.question, std::nullopt);
    EXPECT_EQ(q.catgryCode, std::nullopt);
    EXPECT_EQ(q.typeIndex, 0);
    ASSERT_EQ(q.answers.size(), 1u);
    EXPECT_FALSE(q.answers[0].isCorrect);
}

// ---------------------------------------------------------------------------------------------
// Catalogue

const char* const kCatalogue = R"({
  "campaigns": [
    {
      "id": 6,
      "name": "Dravani",
      "adsActive": true,
      "voicesBundleLink": "",
      "isVoiceChatAvailable": false,
      "distributionModel": "B2B",
      "compatibleGames": [
        "Pelv-Tarnvale"
      ],
      "translations": [
        {
          "language": "en",
          "name": "Dravani Discovery",
          "description": null,
          "logo": "http://content.example/media/logo.png",
          "backgroundImage": null,
          "splashScreenImage": null,
          "tutorBonusGameImage": null,
          "backgroundVideo": "",
          "serverTutorialVideo": null,
          "clientTutorialVideo": null
        }
      ],
      "characters": [
        {
          "name": "Space",
          "code": "2",
          "image": "http://content.example/media/characters/2.png",
          "translations": [
            {
              "language": "en",
              "name": "Space",
              "description": null
            }
          ]
        }
      ],
      "textTips": [
        {
          "text": "Tap fast.",
          "translations": [
            {
              "language": "en",
              "text": "Tap fast."
            }
          ]
        }
      ],
      "videoTips": [],
      "imageTips": [
        {
          "name": "tip1",
          "translations": [
            {
              "language": "en",
              "image": "http://content.example/media/tips/tip1.png"
            }
          ]
        }
      ],
      "userInterfaceTexts": [
        {
          "identifier": "downldFinishedTxt",
          "translations": [
            {
              "language": "en",
              "text": "Download finished."
            }
          ]
        }
      ],
      "questions": [
        {
          "id": 101,
          "question": "Which planet is closest to the Sun?",
          "translations": [
            {
              "language": "en",
              "text": "Which planet is closest to the Sun?",
              "image": "",
              "video": ""
            }
          ],
          "category": {
            "id": 12,
            "name": "Space",
            "translations": [
              {
                "language": "en",
                "name": "Space"
              }
            ]
          },
          "answers": [
            {
              "answer": "Mercury",
              "isCorrect": true,
              "translations": [
                {
                  "language": "en",
                  "answer": "Mercury"
                }
              ]
            }
          ]
        },
        {
          "id": 102,
          "question": null,
          "translations": [],
          "category": null,
          "answers": []
        }
      ]
    }
  ]
})";

// The record form of kCatalogue, and the two must change together. Some texts are set but empty
// and others are left unset, because the first are written as "" and the second as null, and both
// forms have to survive.
CampaignsUpdateData smallCatalogue() {
    CampaignData c;
    c.id = 6;
    c.name = "Dravani";
    c.adsActive = true;
    c.voicesBundleLink = "";
    c.distributionModel = "B2B";
    c.compatibleGames = {"Pelv-Tarnvale"};
    CampaignTranslations t;
    t.language = "en";
    t.name = "Dravani Discovery";
    t.logo = "http://content.example/media/logo.png";
    t.backgroundVideo = "";
    c.translations = {t};
    c.characters = {CharacterUpdateData{"Space", "2", "http://content.example/media/characters/2.png",
                                        {CharacterTranslations{"en", "Space", std::nullopt}}}};
    c.textTips = {TextTipsUpdateData{"Tap fast.", {TextTipsTranslations{"en", "Tap fast."}}}};
    c.imageTips = {
        ImageTipsUpdateData{"tip1", {ImageTipsTranslations{"en", "http://content.example/media/tips/tip1.png"}}}};
    c.userInterfaceTexts = {UIUpdateData{"downldFinishedTxt", {UITranslations{"en", "Download finished."}}}};
    QuestionsUpdateData q;
    q.id = 101;
    q.question = "Which planet is closest to the Sun?";
    q.translations = {QuestionTranslations{"en", "Which planet is closest to the Sun?", "", ""}};
    q.category = CategoryAPI{12, "Space", {NameTranslation{"en", "Space"}}};
    q.answers = {AnswerUpdateData{"Mercury", true, {AnswerTranslations{"en", "Mercury"}}}};
    // A question with an id and nothing else shows how absent parts are written: null for the text
    // and the category, [] for the translations and the answers.
    QuestionsUpdateData bare;
    bare.id = 102;
    c.questions = {q, bare};
    return CampaignsUpdateData{{c}};
}

// The expected text is written by hand instead of being produced by the code under test, so a
// renamed, missing or reordered key shows up here.
TEST(CatalogueJson, WritesEveryFieldInOrderWithNullForAbsentTexts) {
    EXPECT_EQ(smallCatalogue().ToJson(), kCatalogue);
}

// Checks both directions. The first comparison shows that reading loses nothing; the second shows
// that null and an empty text are still told apart when the record is written again.
TEST(CatalogueJson, ReadsWhatItWritesAndWritesWhatItRead) {
    auto r = CampaignsUpdateData::Read(kCatalogue);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value, smallCatalogue());
    EXPECT_EQ(r.value.ToJson(), kCatalogue);
}

TEST(CatalogueJson, PartialAndUnknownInputReadsWithDefaults) {
    // One log serves the three blocks below, so the single check at the end covers all of their
    // reads.
    CapturedLog cap;
    {
        auto r = CampaignsUpdateData::Read("{}", &cap.log);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value.campaigns.empty());
    }
    {
        // A null list is accepted and gives an empty list, unlike a number, an object or a text in
        // the same place, which makes the read fail.
        auto r = CampaignsUpdateData::Read(R"({"campaigns":null})", &cap.log);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value.campaigns.empty());
    }
    {
        // A campaign without compatibleGames, null lists, a question without category and
        // answers, and keys no record has.
        auto r = CampaignsUpdateData::Read(
            R"({"campaigns":[{"id":4,"serverField":{"x":1},"translations":null,"questions":[{"id":9,"added":true}]}],"more":[]})",
            &cap.log);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.value.campaigns.size(), 1u);
        const CampaignData& c = r.value.campaigns[0];
        EXPECT_EQ(c.id, 4);
        EXPECT_EQ(c.name, std::nullopt);
        EXPECT_TRUE(c.compatibleGames.empty());
        EXPECT_TRUE(c.translations.empty());
        ASSERT_EQ(c.questions.size(), 1u);
        // An absent category stays an empty optional, so it can be told from a category whose
        // fields hold their defaults.
        EXPECT_FALSE(c.questions[0].category.has_value());
        EXPECT_TRUE(c.questions[0].answers.empty());
        const std::string back = r.value.ToJson();
        EXPECT_EQ(back.find("serverField"), std::string::npos);
        EXPECT_EQ(back.find("added"), std::string::npos);
        EXPECT_EQ(back.find("more"), std::string::npos);
        // The campaign without games is not for this game.
        CampaignsUpdateData filtered = r.value;
        // Works on a copy in place, removing the campaigns that do not match both the model and
        // the game.
        FilterCampaigns(filtered, "B2B", "Pelv-Tarnvale");
        EXPECT_TRUE(filtered.campaigns.empty());
    }
    // Missing, null and unknown keys are ordinary input: the defaults are filled in without a
    // warning.
    EXPECT_EQ(cap.lines->countAtLeast(spdlog::level::warn), 0u);
}

// Every reader refuses these texts, logs why, and hands back a default record.
struct BadText {
    const char* text;
    // Looked up as a substring, so a row can give just the start: "questionList: expected array"
    // also matches a message that goes on to name the type found.
    const char* reason;  // a part of the failure's message
};

// The first table holds texts that none of the four readers accepts, whatever the record. The
// later tables go to one reader each and use its own field names, with reasons that give the path
// to the value at fault.
TEST(RecordReaders, FailureTable) {
    const std::vector<BadText> common = {
        {"", ""},
        {"   ", ""},
        {"not json", ""},
        {"{\"a\":1", ""},
        {"{\"a\":1} trailing", ""},
        {"{'a':1}", ""},
        {"null", "expected object, got null"},
        {"[]", "expected object, got array"},
        {"42", "expected object, got number"},
        {"\"text\"", "expected object, got string"},
        {"true", "expected object, got boolean"},
        {"{\"a\":\"\xC3\"}", ""},  // broken UTF-8
    };
    // Read arrives as a plain function pointer, which carries no default arguments, so the log has
    // to be passed explicitly. The result is returned so that the caller can also check the record
    // handed back.
    auto check = [](auto read, const BadText& bad, const std::string& what) {
        // A new log for each text makes the count of exactly one message belong to this read
        // alone.
        CapturedLog cap;
        auto r = read(bad.text, &cap.log);
        EXPECT_FALSE(r.ok()) << what << ": " << bad.text;
        EXPECT_NE(r.error.find(bad.reason), std::string::npos) << what << ": " << r.error;
        EXPECT_EQ(cap.lines->count("Can't read"), 1u) << what << ": " << bad.text;
        return r;
    };
    for (const BadText& bad : common) {
        EXPECT_TRUE(check(CampaignsUpdateData::Read, bad, "catalogue").value.campaigns.empty());
        EXPECT_TRUE(check(Quiz::Read, bad, "quiz").value.questionList.empty());
        EXPECT_EQ(check(User::Read, bad, "user").value, User());
        EXPECT_EQ(check(UserRegistrationData::Read, bad, "form").value, UserRegistrationData());
    }
    // Paths count from 0, so a fault in the second campaign is reported under campaigns[1]. Values
    // are not converted: "6" is no integer, 1 is no boolean and 1.5 is not rounded. The id
    // 3000000000 is a whole number but lies above the largest 32-bit int, 2147483647.
    const std::vector<BadText> catalogue = {
        {R"({"campaigns":5})", "campaigns: expected array, got number"},
        {R"({"campaigns":{}})", "campaigns: expected array, got object"},
        {R"({"campaigns":"none"})", "campaigns: expected array, got string"},
        {R"({"campaigns":[5]})", "campaigns[0]: expected object, got number"},
        {R"({"campaigns":[{"id":"6"}]})", "campaigns[0].id: expected integer, got string"},
        {R"({"campaigns":[{"id":3000000000}]})", "campaigns[0].id: integer out of range"},
        {R"({"campaigns":[{"id":1.5}]})", "campaigns[0].id: expected integer, got fraction"},
        {R"({"campaigns":[{"adsActive":"yes"}]})", "campaigns[0].adsActive: expected boolean"},
        {R"({"campaigns":[{"name":7}]})", "campaigns[0].name: expected string"},
        {R"({"campaigns":[{"compatibleGames":[1]}]})", "campaigns[0].compatibleGames[0]: expected string"},
        {R"({"campaigns":[{},{"questions":[{"category":[]}]}]})",
         "campaigns[1].questions[0].category: expected object, got array"},
        {R"({"campaigns":[{"questions":[{"answers":[{"isCorrect":1}]}]}]})",
         "campaigns[0].questions[0].answers[0].isCorrect: expected boolean"},
    };
    // A failure discards the whole result. In the row with two campaigns the first one, {}, would
    // read well by itself, but the list still comes back empty.
    for (const BadText& bad : catalogue)
        EXPECT_TRUE(check(CampaignsUpdateData::Read, bad, "catalogue").value.campaigns.empty());
    // The last row is valid JSON and fits a double, but 1e300 is far above the largest float,
    // about 3.4e38, so it is refused instead of turning into infinity.
    const std::vector<BadText> quiz = {
        {R"({"questionList":{}})", "questionList: expected array"},
        {R"({"questionList":[{"catgryCode":7}]})", "questionList[0].catgryCode: expected string"},
        {R"({"questionList":[{"bonus":"0"}]})", "questionList[0].bonus: expected number"},
        {R"({"questionList":[{"bonus":1e300}]})", "questionList[0].bonus: number out of range"},
    };
    for (const BadText& bad : quiz) EXPECT_TRUE(check(Quiz::Read, bad, "quiz").value.questionList.empty());
    const std::vector<BadText> user = {
        {R"({"userAge":"12"})", "userAge: expected integer"},
        {R"({"statsQuestAnsList":[{"isCorrect":"true"}]})", "statsQuestAnsList[0].isCorrect: expected boolean"},
        {R"({"savingCatgryData":{}})", "savingCatgryData: expected array"},
    };
    for (const BadText& bad : user) {
        User u = check(User::Read, bad, "user").value;
        EXPECT_EQ(u, User());
        // Even after a failed read both list pointers are set, so a caller that goes on with the
        // default record can follow them.
        EXPECT_TRUE(u.statsQuestAnsList && u.savingCatgryData);
    }
    // The reverse of the player record's rule: there an age given as text is refused, here an age
    // given as a number is.
    EXPECT_EQ(check(UserRegistrationData::Read, {R"({"userAge":12})", "userAge: expected string"}, "form").value,
              UserRegistrationData());
}

// The 100000 opening and 100000 closing brackets balance, so depth is what sets this text apart. A
// reader that called itself once per level could use up the stack, so the test expects an ordinary
// failure result.
TEST(RecordReaders, DeepNestingIsRefusedNotFollowed) {
    std::string deep = "{\"campaigns\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    auto r = CampaignsUpdateData::Read(deep);
    EXPECT_FALSE(r.ok());
}

// ---------------------------------------------------------------------------------------------
// The text writer gives the document writer's text, byte for byte.

template <class T> std::string documentIndented(const T& v, int indent = 2) {
    // Builds a complete JSON document from the record and then writes that out. The result is the
    // yardstick for ToJson, and the default indent of 2 is the one the player record, the question
    // file and the catalogue use.
    return qb::json::writeIndented(qb::json::toJson(v), indent);
}
template <class T> std::string documentCompact(const T& v) { return qb::json::writeCompact(qb::json::toJson(v)); }

TEST(RecordTextWriting, SameTextAsTheDocumentWriter) {
    // Each string goes through both the compact and the indented form, in top-level fields and
    // inside a nested answer row, so the escaping must agree in all of these places.
    for (const std::string& t : qb::test::trickyStrings()) {
        UserRegistrationData form{t, t, std::nullopt, t};
        EXPECT_EQ(form.ToJson(), documentCompact(form)) << t;
        User u("n", t, 1);
        u.playTime = t;
        u.statsQuestAnsList->emplace_back(0, 0, 1, 2, t, true);
        EXPECT_EQ(u.ToJson(), documentIndented(u)) << t;
    }
    // The list takes in both zeros, very large and very small values, and NaN and infinity, for
    // which JSON has no number form. The test demands that the two writers agree, without saying
    // what they write for such values.
    for (float f : {0.0f, -0.0f, 0.1f, 67.0f, 1e20f, 1e-7f, std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Quiz q{{Question{}}};
        q.questionList[0].bonus = f;
        // The negated value covers the other sign in the same pass: 67 also gives -67, and
        // infinity also gives minus infinity.
        q.questionList[0].time = -f;
        // The smallest and the largest int check the full width of the integer output, including
        // the minus sign.
        q.questionList[0].id = INT_MIN;
        q.questionList[0].rightAnswer = INT_MAX;
        EXPECT_EQ(q.ToJson(), documentIndented(q)) << f;
        User u;
        u.scores = f;
        EXPECT_EQ(u.ToJson(), documentIndented(u)) << f;
    }
    EXPECT_EQ(smallCatalogue().ToJson(), documentIndented(smallCatalogue()));
    // Here the record goes straight to the writer, without a document in between. The next line
    // does the same with an indent of 4, so the indent is not tied to ToJson's own choice.
    EXPECT_EQ(qb::json::writeCompact(smallCatalogue()), documentCompact(smallCatalogue()));
    EXPECT_EQ(qb::json::writeIndented(smallCatalogue(), 4), documentIndented(smallCatalogue(), 4));
    // A null list slot (never made by the readers) is written as an empty list.
    User broken;
    // Resetting the pointer makes a state that differs from an empty list in memory but not in the
    // written text.
    broken.statsQuestAnsList.reset();
    EXPECT_EQ(broken.ToJson(), documentIndented(broken));
}

// ---------------------------------------------------------------------------------------------
// Filter

TEST(FilterCampaigns, KeepsOnlyThisGameAndModelInOrder) {
    struct Row {
        int id;
        std::optional<std::string> model;
        std::vector<std::optional<std::string>> games;
        bool kept;
    };
    // Both texts must match exactly: a different case (rows 4 and 5) or a trailing space (row 8)
    // rules a campaign out, and so does an absent model or an empty game list. The game may stand
    // anywhere in the list, and a null entry before it does no harm, as row 7 shows. Rows 1, 7 and
    // 9 remain.
    const std::vector<Row> rows = {
        {1, "B2B", {"Pelv-Tarnvale"}, true},
        {2, "B2C", {"Pelv-Tarnvale"}, false},
        {3, "B2B", {}, false},
        {4, "B2B", {"pelv-tarnvale"}, false},
        {5, "b2b", {"Pelv-Tarnvale"}, false},
        {6, std::nullopt, {"Pelv-Tarnvale"}, false},
        {7, "B2B", {std::nullopt, "Other", "Pelv-Tarnvale"}, true},
        {8, "B2B", {"Pelv-Tarnvale "}, false},
        {9, "B2B", {"Other", "Pelv-Tarnvale"}, true},
    };
    CampaignsUpdateData catalogue;
    std::vector<int> expected;
    for (const Row& r : rows) {
        CampaignData c;
        c.id = r.id;
        c.distributionModel = r.model;
        c.compatibleGames = r.games;
        catalogue.campaigns.push_back(c);
        // The expected ids are gathered in table order, so comparing the two lists also proves
        // that the filter does not reorder what it keeps.
        if (r.kept) expected.push_back(r.id);
    }
    FilterCampaigns(catalogue, "B2B", "Pelv-Tarnvale");
    std::vector<int> kept;
    for (const CampaignData& c : catalogue.campaigns) kept.push_back(c.id);
    EXPECT_EQ(kept, expected);
}

}  // namespace
