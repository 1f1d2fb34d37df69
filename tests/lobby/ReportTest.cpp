// The session report built from the merged progress: its header, totals, boards and sections,
// and its JSON text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/PostDataCtrl.h"
#include "content/QuizLoader.h"
#include "content/User.h"
#include "lobby/ClientManager.h"
#include "lobby/ServerManager.h"
#include "match/QuizMngr.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "tests/support/TestSupport.h"

namespace {

// The eighths pin down the halves: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38, 5 of
// 8 is 62.5 and gives 62, so a half goes to the even neighbour and not simply up. 0 of 0 has to
// give 0 rather than the result of a division by zero.
TEST(Report, RatesRoundHalfToEvenInSinglePrecision) {
    struct Case {
        int correct, asked;
        float rate;
    };
    const Case cases[] = {{1, 8, 12}, {3, 8, 38}, {5, 8, 62}, {2, 3, 67}, {1, 200, 0}, {0, 0, 0}, {4, 4, 100}, {1, 2, 50}};
    for (const auto& c : cases) EXPECT_EQ(PostDataCtrl::Rate(c.correct, c.asked), c.rate) << c.correct << "/" << c.asked;
}

// 65 min 7 s is 1 h 05 min 07 s, and the whole hour is dropped from the text. The dates matter as
// well: a difference of the clock times alone, 00:55:07 less 23:50:00, would be negative.
TEST(Report, PlayTimeShowsMinutesAndSecondsWithoutTheHours) {
    const qb::LocalDateTime from{2025, 3, 5, 23, 50, 0};
    const qb::LocalDateTime to{2025, 3, 6, 0, 55, 7};  // 65 min 7 s later, across midnight
    EXPECT_EQ(PostDataCtrl::PlayTime(from, to), "05:07");
}

// A null category leaves the optional empty, while "" makes one that holds an empty text; the two
// are different inputs to the report. The id comes out as questionID and the fixed 1 as
// questionCategory.
StatisticsAnswer row(int id, const char* category, bool correct) {
    return StatisticsAnswer(0, 0, id, 1, category ? std::optional<std::string>(category) : std::nullopt, correct);
}

// The counters and the rows are passed separately and nothing here makes them agree. A record
// whose counters differ from its rows shows which of the two a report field is built from.
std::shared_ptr<User> player(const char* name, const char* email, int score, int attempted, int correctCount,
                             std::vector<StatisticsAnswer> rows) {
    auto u = std::make_shared<User>();
    u->username = name;
    u->userEmail = email;
    u->division = "North";
    u->totalScore = score;
    u->totalAttemptedQuestions = attempted;
    u->totalCorrectAnswers = correctCount;
    *u->statsQuestAnsList = std::move(rows);
    return u;
}

// The App owns the components, so server, quiz and ctrl are borrowed pointers that hold only as
// long as the Fixture does.
struct Fixture {
    qb::App app;
    ServerManager* server = nullptr;
    QuizMngr* quiz = nullptr;
    PostDataCtrl* ctrl = nullptr;
    explicit Fixture(bool withClientManager = true)
        : app(qb::AppOptions{.name = "master", .consoleLogLevel = "off", .localClock = [](double) {
              // The clock stands still at 15:10:20. With the game start at 14:05:00 that makes 65
              // min 20 s, which the report shows as 05:20.
              return qb::LocalDateTime{2025, 3, 5, 15, 10, 20};
          }}) {
        qb::App::Scope scope(app);
        app.captureLog();
        auto& prefs = app.service<qb::Preferences>();
        prefs.setText("SelectedCampaignPrefs", "Alpha");
        prefs.setText("SelectedLanguagePrefs", "");
        auto& managers = app.createObject("Managers");
        auto& loader = managers.add<QuizLoader>();
        // Space occurs twice and one question keeps its default category. The per-category objects
        // of the report must still have one key each for Space and Animals, in the order of first
        // occurrence.
        for (const char* c : {"Space", "", "Animals", "Space"}) {
            Question q;
            if (*c) q.categoryName = c;
            loader.quiz.questionList.push_back(q);
        }
        quiz = &managers.add<QuizMngr>();
        quiz->gameStartTime = qb::LocalDateTime{2025, 3, 5, 14, 5, 0};
        quiz->numOfAskedQuestions = 30;
        server = &managers.add<ServerManager>();
        if (withClientManager) managers.add<ClientManager>();
        ctrl = &app.createObject("PostReportData").add<PostDataCtrl>();
        ctrl->campaignIdByName = [](const std::string& name) { return name == "Alpha" ? 11 : 0; };
    }
    // The text is parsed into an ordered_json, which keeps the keys as they were written. A plain
    // json would sort them, and the dump() comparisons could no longer check the order.
    nlohmann::ordered_json build() {
        app.callInto([&] { ctrl->CreateUserReports(); });
        return nlohmann::ordered_json::parse(ctrl->generalUserRepData);
    }
};

TEST(Report, HeaderTotalsBoardsAndSectionsFromTheMergedProgress) {
    Fixture f;
    auto& list = f.server->AllUsersDataList;
    // Correct rows: 5, 4, 4, 1, 0.
    list.push_back(player("Ann", "ann@x.org", 300, 6, 5,
                          {row(1, "Space", true), row(2, "Space", true), row(3, "Animals", true), row(4, "Animals", true),
                           row(5, "", true), row(6, "Space", false)}));
    // Bo's counters say 2 of 3, but his rows hold four correct answers. His score of 66 therefore
    // comes from the counters, while his place among the three best comes from the rows.
    list.push_back(player("Bo", "bo@x.org", 500, 3, 2,
                          {row(1, "Space", true), row(2, "Space", true), row(3, "Animals", true), row(7, "Other", true)}));
    list.push_back(player("Cy", "cy@x.org", 500, 4, 4,
                          {row(1, "Space", true), row(2, "Space", true), row(3, "Animals", true), row(4, "Animals", true)}));
    // Same name as the first record but another e-mail and score: lookups that go by name find the
    // first Ann.
    list.push_back(player("Ann", "ann2@x.org", 100, 3, 1, {row(1, "Space", true), row(2, "Space", false)}));
    list.push_back(player("Dee", "", 50, 0, 0, {}));
    const auto r = f.build();

    EXPECT_EQ(r["reportLanguage"], "en");
    EXPECT_EQ(r["language"], "en");
    // The day comes before the month, without leading zeros.
    EXPECT_EQ(r["date"], "5/3/2025");
    // The start at 14:05 is written on a 12-hour clock with no morning or afternoon mark.
    EXPECT_EQ(r["startTime"], "02:05");
    EXPECT_EQ(r["campaign"], "Alpha");
    EXPECT_EQ(r["campaignID"], 11);
    EXPECT_EQ(r["gameName"], "Tarnvale");
    EXPECT_EQ(r["teamName"], "");
    EXPECT_EQ(r["totalNumOfQuestions"], 7);
    EXPECT_EQ(r["totalNumOfAskedQuestions"], 16);
    // Counted from the rows: 5 + 4 + 4 + 1 = 14, where the counters would add up to 12. The rate
    // is then 14 of 16, or 87.5, and the half goes to the even 88.
    EXPECT_EQ(r["totalNumOfCorrectAnswers"], 14);
    EXPECT_EQ(r["totalSuccessRatePercentage"], 88.0);
    // Space is 3 + 2 + 2 + 2 = 9 and Animals 2 + 1 + 2 = 5. The other two of the 16 rows, the one
    // with an empty category and the one in Other, count in the total but get no key.
    EXPECT_EQ(r["totalNumOfAskedQuestionsByCategory"].dump(), R"({"Space":9,"Animals":5})");
    EXPECT_EQ(r["totalNumOfCorrectAnswersByCategory"].dump(), R"({"Space":7,"Animals":5})");
    EXPECT_EQ(r["totalSuccessRatePercentageByCategory"].dump(), R"({"Space":78.0,"Animals":100.0})");
    // The three with most correct rows (Ann 5, Bo 4, Cy 4), then by their score: Cy 100, Ann 83, Bo 66 (2 of 3, cut).
    EXPECT_EQ(r["topKnowlegeablePlayers"].dump(),
              R"([{"userName":"Cy","email":"cy@x.org","score":100},{"userName":"Ann","email":"ann@x.org","score":83},)"
              R"({"userName":"Bo","email":"bo@x.org","score":66}])");
    EXPECT_EQ(r["topStrategistPlayers"].dump(), "[]");
    // By total score, ties in list order; the second Ann carries the first Ann's e-mail.
    EXPECT_EQ(r["leaderboard"].dump(),
              R"([{"userName":"Bo","email":"bo@x.org","score":500},{"userName":"Cy","email":"cy@x.org","score":500},)"
              R"({"userName":"Ann","email":"ann@x.org","score":300},{"userName":"Ann","email":"ann@x.org","score":100},)"
              R"({"userName":"Dee","email":"","score":50}])");
    EXPECT_EQ(r["totalNumOfRounds"], 28);
    EXPECT_EQ(r["totalPlayTime"], "05:20");
    EXPECT_EQ(r["numOfUsers"], 5);
    ASSERT_EQ(r["users"].size(), 4u) << "no section for a record without e-mail";
    // The sections follow the order of the records, not the leaderboard, so the first one is Ann
    // although she is third.
    const auto& ann = r["users"][0];
    EXPECT_EQ(ann["placeInLeaderboard"], 3);
    EXPECT_EQ(ann["numOfAskedQuestions"], 5) << "the row without a category is not the player's";
    EXPECT_EQ(ann["numOfCorrectAnswers"], 4);
    EXPECT_EQ(ann["successRatePercentage"], 80.0);
    EXPECT_EQ(ann["numOfAskedQuestionsByCategory"].dump(), R"({"Space":3,"Animals":2})");
    // The list keeps all six rows, also the one that numOfAskedQuestions leaves out.
    EXPECT_EQ(ann["answerList"].size(), 6u);
    EXPECT_EQ(ann["answerList"][0].dump(), R"({"questionID":1,"questionCategory":1,"categoryName":"Space","isCorrect":true})");
    EXPECT_EQ(r["users"][3]["placeInLeaderboard"], 3) << "the second Ann gets the first Ann's place";
    EXPECT_EQ(r["users"][1]["numOfAskedQuestionsByCategory"].dump(), R"({"Space":2,"Animals":1})")
        << "a category the master's questions lack has no key";

    // The text is indented, keys in the record's order, rates with a decimal point, and the same
    // text is the last report under the persistent folder.
    const std::string& text = f.ctrl->generalUserRepData;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind("{\n  \"reportLanguage\": \"en\",\n  \"date\"", 0), 0u);
    EXPECT_NE(text.find("\"totalSuccessRatePercentage\": 88.0,"), std::string::npos);
    EXPECT_EQ(qb::test::readFile(f.app.persistentPath() + "/testReport.json"), text);
}

TEST(Report, WithoutRecordsOrClientManagerOrCampaign) {
    {
        // Without a ClientManager the leaderboard stays empty although there is a record, and the
        // place of that record falls back to 0.
        Fixture f(false);
        f.server->AllUsersDataList.push_back(player("Ann", "ann@x.org", 10, 0, 0, {}));
        const auto r = f.build();
        EXPECT_EQ(r["leaderboard"].dump(), "[]");
        EXPECT_EQ(r["users"][0]["placeInLeaderboard"], 0);
        EXPECT_TRUE(r["users"][0]["answerList"].is_null());
        EXPECT_TRUE(f.app.captureLog().contains("Player Disconnected!!!! So No Answer Stats"));
    }
    {
        // With no records at all the category keys still come from the quiz's questions, each with
        // a zero, and the rates take the 0 of 0 case.
        Fixture f;
        const auto r = f.build();
        EXPECT_EQ(r["numOfUsers"], 0);
        EXPECT_EQ(r["totalSuccessRatePercentage"], 0.0);
        EXPECT_EQ(r["totalNumOfAskedQuestionsByCategory"].dump(), R"({"Space":0,"Animals":0})");
        EXPECT_EQ(r["totalPlayTime"], "05:20");
    }
    {
        Fixture f;
        auto& log = f.app.captureLog();
        f.app.service<qb::Preferences>().remove("SelectedCampaignPrefs");
        // build() can't serve here, as it parses the report text and no report is made. POST is
        // called right after, to show that it sends nothing when there is no report.
        f.app.callInto([&] {
            f.ctrl->CreateUserReports();
            f.ctrl->POST("http://127.0.0.1:9/api/v1/session_result");
        });
        EXPECT_TRUE(log.contains("The report wasn't generated because number of the downloaded campaigns is zero"));
        EXPECT_FALSE(log.contains("POSTING REPORT"));
        EXPECT_FALSE(std::filesystem::exists(f.app.persistentPath() + "/testReport.json"));
    }
}

// Every App reads every progress record sent, so the same text is read many times in one
// process: each read must give what a fresh read gives, with lists of its own.
TEST(ProgressRecords, EveryReadOfATextGivesAFreshRecordWithListsOfItsOwn) {
    auto sent = player("Rhea", "rhea@x.org", 40, 2, 1, {row(1, "Space", true), row(2, "Animals", false)});
    sent->savingCatgryData->push_back(SavedCategory{"Space", 1, 1, 0});
    const std::string text = sent->ToJson();

    auto first = ServerManager::ReadProgress(text, nullptr);
    auto second = ServerManager::ReadProgress(text, nullptr);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.value, *sent);
    EXPECT_EQ(second.value, *sent);
    // An App's merged entry gains rows (the next records share its lists): no other read sees it.
    for (auto* read : {&first, &second}) {
        // Both lists are changed, one by adding and one by clearing. If a read handed out lists it
        // shares with later reads, the next ReadProgress would show the change and differ from
        // what was sent.
        read->value.statsQuestAnsList->push_back(row(3, "Space", true));
        read->value.savingCatgryData->clear();
        EXPECT_EQ(ServerManager::ReadProgress(text, nullptr).value, *sent);
    }
    // Compares the pointers, not the contents: two reads of one text must not share a list.
    EXPECT_NE(first.value.statsQuestAnsList, second.value.statsQuestAnsList);

    // New figures are a new text.
    sent->totalScore = 55;
    sent->statsQuestAnsList->push_back(row(4, "Animals", true));
    EXPECT_EQ(ServerManager::ReadProgress(sent->ToJson(), nullptr).value, *sent);
}

TEST(ProgressRecords, ATextThatCannotBeReadFailsAndIsLoggedAtEveryRead) {
    qb::App app(qb::AppOptions{.name = "reader", .consoleLogLevel = "off"});
    auto& log = app.captureLog();
    // The first text is valid JSON with a wrong type and comes twice, so that a repeated read has
    // to fail and log again; the last one is not JSON.
    for (const char* text : {"{\"username\": 5}", "{\"username\": 5}", "not a record"}) {
        // Taken anew before each read, so lines logged by an earlier text can't satisfy the check.
        const auto before = log.lines().size();
        auto r = ServerManager::ReadProgress(text, &app.log());
        EXPECT_FALSE(r.ok()) << text;
        EXPECT_GT(log.lines().size(), before) << text;
    }
}

}  // namespace
