// The local player's points, bonuses and previous score, and the boards' ranking.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobby/ServerManager.h"
#include "match/QuizMngr.h"
#include "match/ScoreCtrl.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

namespace {

// A whole score set-up of its own, with the managers on one object. The order of the members
// matters: the scope opens after the App is built and closes before it goes, and the references
// point to objects the App owns, so none may outlive it.
struct Scores {
    qb::App app{qb::AppOptions{.name = "scores", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::SceneObject& managers = app.createObject("MainGameManagers");
    QuizMngr& quiz = managers.add<QuizMngr>();
    ScoreCtrl& score = managers.add<ScoreCtrl>();
    ServerManager& server = managers.add<ServerManager>();
};

TEST(Score, PointsBonusesAndPreviousScore) {
    struct Op {
        // The defaults make a bare {'A'} a right answer without a tap, worth 50.
        char kind;        // 'A' answer, 'C' column bonus, 'B' bingo bonus
        bool tapped = false;
        float multiplier = 1;
        bool correct = true;
    };
    struct Row {
        const char* what;
        std::vector<Op> ops;
        int total;
        // The total before the last operation. A wrong answer moves it too: after 50 and a miss,
        // both total and previous score are 50.
        int prev;
    };
    const std::vector<Row> rows = {
        {"tap at 1.8", {{'A', true, 1.8f}}, 90, 0},  // 50 x 1.8f in float is 90, in double 89.99...
        {"tap at 1.5", {{'A', true, 1.5f}}, 75, 0},
        {"tap at 1.2", {{'A', true, 1.2f}}, 60, 0},
        {"no tap", {{'A', false, 1.8f}}, 50, 0},
        {"wrong after a right one", {{'A'}, {'A', true, 1.8f, false}}, 50, 50},
        {"column", {{'A'}, {'C'}}, 150, 50},
        {"bingo", {{'A'}, {'C'}, {'B'}}, 550, 150},
    };
    for (const auto& row : rows) {
        Scores f;
        for (const auto& op : row.ops) {
            if (op.kind == 'A') {
                // Set for untapped answers as well, so the "no tap" row shows that 1.8 is ignored
                // and 50 stays 50.
                f.score.SetFastPressMultiplier(op.multiplier);
                f.score.AddCorrectAnswerScore(op.tapped, op.correct);
            } else if (op.kind == 'C') {
                f.score.AddOneCollectedColumnBonus();
            } else {
                f.score.AddBingoCollectedColumnBonus();
            }
            // Checked after each operation, so a bonus that forgets the user's record fails at its
            // own step.
            EXPECT_EQ(f.quiz.userDetailsRef->totalScore, f.score.TotalScore().value()) << row.what;
        }
        EXPECT_EQ(f.score.TotalScore().value(), row.total) << row.what;
        EXPECT_EQ(f.score.PrevScore(), row.prev) << row.what;
    }
}

TEST(Score, BoardsRankByTotalAndKeepTheArrivalOrderOfTies) {
    Scores f;
    auto user = [](std::string name, int total) {
        auto u = std::make_shared<User>();
        u->username = std::move(name);
        u->totalScore = total;
        return u;
    };
    f.server.AllUsersDataList = {user("Ana", 100), user("Bo", 200), user("Cy", 100), user("Dee", 200)};
    // Both 200s come first, then Ana, who arrived before Cy with the same 100; the limit of 3 cuts
    // Cy off.
    EXPECT_EQ(f.score.GetPlayerPosData(3),
              (std::vector<PlayerPosData>{{"Bo", 200}, {"Dee", 200}, {"Ana", 100}}));
    // Two users are left for a limit of 4: the board is shorter, not padded.
    f.server.AllUsersDataList.resize(2);
    EXPECT_EQ(f.score.GetPlayerPosData(4), (std::vector<PlayerPosData>{{"Bo", 200}, {"Ana", 100}}));
    f.server.AllUsersDataList.clear();
    EXPECT_TRUE(f.score.GetPlayerPosData(4).empty());
}

}  // namespace
