// The master's draw over many seeded draws: the share of set-aside numbers while candidates
// remain, never the number rolled just before, and a uniform draw once the pool is used up.
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "MatchTestScene.h"

namespace {

struct Draw : ::testing::Test {
    Draw() : app(qb::AppOptions{.name = "draw", .seed = 20240601, .consoleLogLevel = "off"}) {
        s = matchtest::BuildMatchScene(app, {.viewId = 0});
        app.step(0.02);
        s.game->CreateRanNums();
    }
    qb::App app;
    matchtest::MatchScene s;
};

TEST_F(Draw, SetAsideShareWhileCandidatesRemain) {
    auto& g = *s.game;
    // Half of the pool is collected by everybody: ten candidates remain.
    g.collectedNumbersByAllUsers.assign(g.ranNumbers.begin(), g.ranNumbers.begin() + 10);
    const std::vector<int> candidates(g.ranNumbers.begin() + 10, g.ranNumbers.end());
    constexpr int kDraws = 10000;
    int setAside = 0, afterCandidate = 0;
    for (int i = 0; i < kDraws; ++i) {
        const int before = g.curRanNumber;
        const int n = g.GetGeneratedNum();
        const bool isCandidate = std::find(candidates.begin(), candidates.end(), n) != candidates.end();
        const bool isSetAside = std::find(g.emptyCellsNumbers.begin(), g.emptyCellsNumbers.end(), n) != g.emptyCellsNumbers.end();
        ASSERT_TRUE(isCandidate || isSetAside) << n;  // never a number collected by all
        if (isCandidate) {
            ASSERT_NE(n, before);
        }
        setAside += isSetAside;
        if (std::find(candidates.begin(), candidates.end(), before) != candidates.end()) ++afterCandidate;
        g.curRanNumber = n;  // the roll takes the drawn number
    }
    // 36 in 100 by the percentage draw, plus the candidate picks that hit the number just
    // rolled (1 in 10 of the other 64 when that number was a candidate).
    const double expected = 0.36 + 0.64 * (static_cast<double>(afterCandidate) / kDraws) / 10.0;
    const double share = static_cast<double>(setAside) / kDraws;
    EXPECT_NEAR(share, expected, 0.015) << "expected about " << expected;
    EXPECT_NEAR(share, 0.36, 0.05);
}

TEST_F(Draw, UniformOnceEveryPoolNumberIsCollectedByAll) {
    auto& g = *s.game;
    g.collectedNumbersByAllUsers = g.ranNumbers;
    constexpr int kDraws = 10000;
    std::array<int, 29> seen{};
    for (int i = 0; i < kDraws; ++i) {
        int n = g.GetGeneratedNum();
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 28);
        ++seen[static_cast<std::size_t>(n)];
        g.curRanNumber = n;
    }
    // Chi-square with 27 degrees of freedom; 55.5 is its 0.999 quantile.
    const double e = kDraws / 28.0;
    double chi2 = 0;
    for (int n = 1; n <= 28; ++n) chi2 += (seen[static_cast<std::size_t>(n)] - e) * (seen[static_cast<std::size_t>(n)] - e) / e;
    EXPECT_LT(chi2, 55.5);
}

TEST_F(Draw, NoSetAsideNumberFallsBackToAnyNumber) {
    auto& g = *s.game;
    auto& log = app.captureLog();
    g.emptyCellsNumbers.clear();
    int fallbacks = 0;
    for (int i = 0; i < 200; ++i) {
        int n = g.GetGeneratedNum();
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 28);
    }
    fallbacks = static_cast<int>(log.count("there is no set-aside number to draw"));
    EXPECT_GT(fallbacks, 40);  // about 36 in 100
}

TEST_F(Draw, QuestionPickShufflesTheCategoriesAndPicksOne) {
    auto& g = *s.game;
    std::array<int, 4> seen{};
    for (int i = 0; i < 400; ++i) {
        QuestionRecvFormat q = g.GetRanQuestion();
        ASSERT_GE(q.categoryID, 0);
        ASSERT_LT(q.categoryID, 4);
        EXPECT_EQ(q.categoryCode, q.categoryID + 1);
        ++seen[static_cast<std::size_t>(q.categoryID)];
    }
    for (int c : seen) EXPECT_GT(c, 60);
    auto ids = s.quiz->shuffledID;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
