// The answer-streak states raised after each answer, with the percentage draw forced.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "match/PlayerAnswersOngoingStatistics.h"
#include "match/QuizMngr.h"
#include "platform/runtime/App.h"

namespace {

using State = AnswersStatOngoingStates;
using Raised = std::vector<std::pair<State, int>>;

// Feeds answers to a PlayerAnswersOngoingStatistics and records each state it raises together with
// the length of the run. The fixed seed makes the built-in draw repeatable, while a test that
// needs a certain draw replaces drawPercent before it answers.
struct Fixture {
    qb::App app{qb::AppOptions{.name = "streaks", .seed = 7}};
    // A reference into the app, which is why the app has to be declared first.
    PlayerAnswersOngoingStatistics& stats = app.createObject("stats").add<PlayerAnswersOngoingStatistics>();
    Raised raised;
    int draws = 0;
    Fixture() {
        // The handler captures this, so a Fixture has to stay where it was built.
        PlayerAnswersOngoingStatistics::onAnswerStateChanged.add(
            stats, [this](State s, int n) { raised.emplace_back(s, n); });
    }
    // Only 'C' counts as correct; any other character is taken as a wrong answer.
    void answer(const std::string& seq) {
        for (char c : seq) stats.OnAddAnswerState(c == 'C');
    }
};

TEST(AnswerStreaks, Table) {
    struct Row {
        const char* answers;  // C correct, W wrong (a time-out counts as W)
        int draw;             // the 1..100 draw, when one is made
        Raised expected;
        int draws;            // how many draws the answers make
    };
    // A draw is made only when a correct answer ends a run of at least two wrong ones: WC makes
    // none, WWC makes one. The limit is inclusive, so a draw of 50 raises
    // CORRECT_AFTER_SEVERAL_WRONG and 49 raises plain CORRECT. Both carry the count 1, because the
    // correct run starts anew.
    const std::vector<Row> rows = {
        {"CCCC", 0, {{State::CORRECT, 1}, {State::SCORRED_OK, 2}, {State::SCORRED_PERFECT, 3}, {State::SCORRED_PERFECT, 4}}, 0},
        {"WWW", 0, {{State::WRONG, 1}, {State::WRONG, 2}, {State::SCORRED_BADLY, 3}}, 0},
        {"WWWW", 0, {{State::WRONG, 1}, {State::WRONG, 2}, {State::SCORRED_BADLY, 3}, {State::SCORRED_BADLY, 4}}, 0},
        {"WC", 0, {{State::WRONG, 1}, {State::CORRECT, 1}}, 0},
        {"WWC", 50, {{State::WRONG, 1}, {State::WRONG, 2}, {State::CORRECT_AFTER_SEVERAL_WRONG, 1}}, 1},
        {"WWC", 49, {{State::WRONG, 1}, {State::WRONG, 2}, {State::CORRECT, 1}}, 1},
        {"WWC", 100, {{State::WRONG, 1}, {State::WRONG, 2}, {State::CORRECT_AFTER_SEVERAL_WRONG, 1}}, 1},
        {"WWC", 1, {{State::WRONG, 1}, {State::WRONG, 2}, {State::CORRECT, 1}}, 1},
        // The wrong run ends with the correct answer: the next correct one is a plain streak.
        {"WWCC", 50,
         {{State::WRONG, 1}, {State::WRONG, 2}, {State::CORRECT_AFTER_SEVERAL_WRONG, 1}, {State::SCORRED_OK, 2}}, 1},
        {"CCW", 0, {{State::CORRECT, 1}, {State::SCORRED_OK, 2}, {State::WRONG, 1}}, 0},
        {"CCCWWWC", 50,
         {{State::CORRECT, 1}, {State::SCORRED_OK, 2}, {State::SCORRED_PERFECT, 3}, {State::WRONG, 1},
          {State::WRONG, 2}, {State::SCORRED_BADLY, 3}, {State::CORRECT_AFTER_SEVERAL_WRONG, 1}},
         1},
    };
    for (const Row& row : rows) {
        // A new fixture for each row keeps the streak counters of one row out of the next.
        Fixture f;
        // The fixture is captured by reference to count the calls, the draw by value.
        f.stats.drawPercent = [&f, d = row.draw] {
            ++f.draws;
            return d;
        };
        f.answer(row.answers);
        EXPECT_EQ(f.raised, row.expected) << row.answers << " at " << row.draw;
        EXPECT_EQ(f.draws, row.draws) << row.answers;
    }
}

TEST(AnswerStreaks, CountersFollowTheAnswers) {
    Fixture f;
    f.answer("CCC");
    EXPECT_EQ(f.stats.ongoingCorrectAnswers, 3);
    EXPECT_EQ(f.stats.ongoingWrongAnswers, 0);
    // The first wrong answer clears the correct run, so three correct and then two wrong leave 0
    // and 2.
    f.answer("WW");
    EXPECT_EQ(f.stats.ongoingCorrectAnswers, 0);
    EXPECT_EQ(f.stats.ongoingWrongAnswers, 2);
    // Calling the method directly has the same effect on both counters as an answer passed through
    // OnAddAnswerState.
    f.stats.AddCorrectAnswer();
    EXPECT_EQ(f.stats.ongoingCorrectAnswers, 1);
    EXPECT_EQ(f.stats.ongoingWrongAnswers, 0);
}

TEST(AnswerStreaks, WithoutHandlersNothingIsRaisedAndCountingGoesOn) {
    // A bare app is used because Fixture would subscribe a handler.
    qb::App app;
    auto& stats = app.createObject("stats").add<PlayerAnswersOngoingStatistics>();
    // A draw of 50 leads into the special comment branch, so that path too is run with nobody
    // listening.
    stats.drawPercent = [] { return 50; };
    stats.AddWrongAnswer();
    stats.AddWrongAnswer();
    stats.AddCorrectAnswer();
    EXPECT_EQ(stats.ongoingCorrectAnswers, 1);
    EXPECT_EQ(PlayerAnswersOngoingStatistics::onAnswerStateChanged.in(app).count(), 0u);
}

TEST(AnswerStreaks, DrawComesFromTheAppsGeneratorAndFavoursTheComment) {
    // r >= 50 out of 1..100: 51 chances in 100. Over 200,000 seeded draws one standard deviation
    // is 0.11 points, so the bounds (4.5 deviations either side) tell 51 from 50 and from 52.
    Fixture f;
    int comments = 0;
    const int trials = 200000;
    // The counters are not reset between trials and need not be: the first W ends the correct run
    // left by the previous trial, so each WWC makes exactly one draw.
    for (int t = 0; t < trials; ++t) {
        f.raised.clear();
        f.answer("WWC");
        // WWC raises three states, and the last one shows how the draw fell.
        comments += f.raised.back().first == State::CORRECT_AFTER_SEVERAL_WRONG;
    }
    // The bounds come to 101,000 and 103,000 around an expected 102,000. Dividing first loses
    // nothing, as trials is a multiple of 1000.
    EXPECT_GT(comments, trials / 1000 * 505);
    EXPECT_LT(comments, trials / 1000 * 515);
}

TEST(AnswerStreaks, FollowsTheQuizStagesAnswerEventFromStartUntilDestroyed) {
    Fixture f;
    auto& answers = QuizMngr::OnSetAnswerState.in(f.app);
    answers.raise(true);  // before start: not yet followed
    EXPECT_TRUE(f.raised.empty());
    // The first step runs the start, which is where the component subscribes to the answer event.
    f.app.step(0.02);
    answers.raise(false);
    answers.raise(true);
    EXPECT_EQ(f.raised, (Raised{{State::WRONG, 1}, {State::CORRECT, 1}}));
    // The step after this call lets the removal take effect; the subscription has to be gone by
    // then, and stats is not used again.
    f.app.destroy(f.stats.object());
    f.app.step(0.02);
    EXPECT_EQ(answers.count(), 0u);
}

TEST(AnswerStreaks, InstanceIsTheNewestWokenCopyOfItsApp) {
    qb::App a, b;
    qb::App::Scope sa(a);
    auto& first = a.createObject("one").add<PlayerAnswersOngoingStatistics>();
    EXPECT_EQ(PlayerAnswersOngoingStatistics::Instance(), &first);
    auto& second = a.createObject("two").add<PlayerAnswersOngoingStatistics>();
    EXPECT_EQ(PlayerAnswersOngoingStatistics::Instance(), &second);
    // Being replaced as the instance does not destroy the older copy.
    EXPECT_FALSE(first.destroyed());
    {
        // The inner scope makes b the current app. It has no copy of its own, and the one in a
        // must not show through.
        qb::App::Scope sb(b);
        EXPECT_EQ(PlayerAnswersOngoingStatistics::Instance(), nullptr);
    }
}

}  // namespace
