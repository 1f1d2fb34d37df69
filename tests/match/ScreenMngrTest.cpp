// The match screen's manager: the tap multiplier and its text, the score pop against a column
// blink, the bingo display, the bottom block's moves, the round counter and the end board.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MatchTestScene.h"
#include "platform/runtime/SceneObject.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

// The scene is kept apart from the gtest fixture so that a test can also build a fresh one for
// each row of a table. The constructor runs one frame, so a test begins on a scene that has
// already been stepped.
struct ScreenScene {
    explicit ScreenScene(matchtest::SceneOptions o = {.viewId = 0})
        : app(qb::AppOptions{.name = "screen", .seed = 3, .consoleLogLevel = "off"}) {
        s = matchtest::BuildMatchScene(app, o);
        log = &app.captureLog();
        app.step(0.02);
    }
    // Numbers 1 to 20 on the ticket, two blank cells in each column.
    void fillTicket() {
        qb::App::Scope scope(app);
        std::vector<int> numbers;
        for (int n = 1; n <= 20; ++n) numbers.push_back(n);
        // The second list holds cell indices, seven to a column: 0 and 1 fall in the first column,
        // 9 and 10 in the second, 16 and 17 in the third, 23 and 24 in the fourth.
        s.ui->PutNumsInCells(numbers, {0, 1, 9, 10, 16, 17, 23, 24});
    }
    // Raises the press event directly instead of pressing a cell, which lets a test send texts
    // that no cell on the ticket carries.
    void tap(const std::string& text) {
        qb::App::Scope scope(app);
        NumBtn::onNumberButtonPressed.raise(text);
    }
    void run(double seconds) { app.run(seconds, 0.02); }
    qb::Image& fill() { return *s.ui->waitToFindNumberTimerImg; }

    qb::App app;
    matchtest::MatchScene s;
    qb::LogCapture* log = nullptr;
};

struct Screen : ::testing::Test, ScreenScene {};

TEST_F(Screen, TheMultiplierFollowsTheFillUntilATapFreezesItsText) {
    fillTicket();
    ASSERT_NE(s.ui->waitToFindNumberTimerImg, nullptr);
    struct Row {
        float fill;
        float multiplier;
        const char* text;
    };
    // The multiplier is 2 minus the fill, held between 1.2 and 1.8, and the text shows its tenths:
    // a fill of 0.5 gives 1.5 and "x5", while 0 would give 2 and is held at 1.8, "x8".
    const Row rows[] = {{0, 1.8f, "x8"}, {0.2f, 1.8f, "x8"}, {0.5f, 1.5f, "x5"}, {0.8f, 1.2f, "x2"}, {1, 1.2f, "x2"}};
    for (const auto& row : rows) {
        {
            qb::App::Scope scope(app);
            s.head->FinishHeadRotation();  // a new roll's end frees the multiplier
        }
        EXPECT_FALSE(s.ui->isMultiplierSelected);
        // Only the flag is set, without starting the window's own timer, so the fill stays where
        // the test puts it.
        s.ui->isWaitToFindNumberTimerCounting = true;
        fill().setFillAmount(row.fill);
        // The multiplier follows the fill in the fixed step. If the frame below held no such step,
        // the check after it would read the value of the previous row, hence the assertion on the
        // count.
        const auto fixed = app.fixedStepCount();
        app.step(0.02);
        ASSERT_GT(app.fixedStepCount(), fixed);
        EXPECT_NEAR(s.score->CurFastPressMultiplier(), row.multiplier, 1e-5) << row.fill;
        tap("5");
        EXPECT_EQ(s.ui->fastPressMultiplierText, row.text) << row.fill;
        EXPECT_TRUE(s.ui->isMultiplierSelected);
        // Frozen: the fill runs on, the multiplier stays.
        fill().setFillAmount(0.9f);
        app.step(0.02);
        EXPECT_NEAR(s.score->CurFastPressMultiplier(), row.multiplier, 1e-5) << row.fill;
    }
}

TEST_F(Screen, TheMultiplierTextRisesFromTheTappedCellAndHides) {
    fillTicket();
    s.ui->isWaitToFindNumberTimerCounting = true;
    fill().setFillAmount(0);
    app.step(0.02);
    NumBtn* cell = nullptr;
    for (auto* c : s.cells)
        if (c->LabelText() == "3") cell = c;
    ASSERT_NE(cell, nullptr);
    // Read before the tap, because the text starts on this spot and the rise of 600 is measured
    // from it.
    const qb::Vec2 at = qb::RectTransform::of(cell->object())->anchoredPosition();
    tap("3");
    qb::RectTransform* text = s.ui->fastPressMultiplierTextT;
    EXPECT_TRUE(text->object().activeSelf());
    EXPECT_EQ(text->anchoredPosition(), at);
    run(2.1);
    EXPECT_NEAR(text->anchoredPosition().x, at.x, 1e-3);
    EXPECT_NEAR(text->anchoredPosition().y, at.y + 600, 1e-3);
    EXPECT_FALSE(text->object().activeSelf());
    EXPECT_FALSE(s.ui->fastPressMultiplierTextShown);

    // Nothing shows for a blank, a collected or a foreign text.
    s.ui->fastPressMultiplierText.clear();
    // The tap on 3 left both the text and this flag set. They are cleared by hand, or the checks
    // below could not tell an ignored tap from the old state.
    s.ui->isMultiplierSelected = false;
    for (const char* t : {"", "99", "x"}) tap(t);
    EXPECT_EQ(s.ui->fastPressMultiplierText, "");
    EXPECT_FALSE(s.ui->isMultiplierSelected);
}

TEST_F(Screen, TheFillStartsTheMultiplierAt1Point8BeforeItsFirstFixedStep) {
    fillTicket();
    s.score->SetFastPressMultiplier(1.2f);  // left from the last window
    // No frame runs between this call and the tap, so the 1.8 must be set by the call itself; the
    // leftover 1.2 would show as "x2".
    s.ui->ShowWaitToFindNumberTimer(6);
    tap("4");
    EXPECT_EQ(s.ui->fastPressMultiplierText, "x8");
    EXPECT_FLOAT_EQ(s.score->CurFastPressMultiplier(), 1.8f);
    run(6.1);
    EXPECT_FALSE(s.ui->isWaitToFindNumberTimerCounting);
    EXPECT_FALSE(s.ui->waitToFindNumberTimerGO->activeSelf());
}

TEST_F(Screen, AColumnBlinkEndsTheScorePopOnTheTotalAtNormalSize) {
    fillTicket();
    auto& score = *s.score;
    // Another animation of the App, that the blink leaves alone.
    auto& other = app.createObject("OtherScreenBadge");
    // Lasts 5 s while the test runs about 2.1 s, so if it is inactive at the end, something
    // stopped it.
    auto otherTween = qb::tween::scaleTo(other, 2.0f, 5);

    score.SetFastPressMultiplier(1.8f);
    score.AddCorrectAnswerScore(true, true);
    // The pop goes from 0 to 90, which is 50 x 1.8 for the tapped answer.
    s.ui->ShowAddedScoreText(score.PrevScore(), score.TotalScore().value());
    EXPECT_EQ(s.ui->totalUserScoreText, "0");
    app.step(0.1);
    EXPECT_GT(s.ui->totalUserScoreTextT->transform().localScale.x, 1.0f);
    // Comes while the pop still has the text enlarged. Stopping the pop without restoring the
    // scale would leave the text too big.
    s.ui->BlinkColumn(1, 0.3f, 3);
    score.AddOneCollectedColumnBonus();
    EXPECT_TRUE(otherTween.isActive());
    run(2);
    // 90 for the answer and 100 for the column. The pop was given 90 as its new score, so stopping
    // on that number would lose the bonus.
    EXPECT_EQ(s.ui->totalUserScoreText, "190");
    EXPECT_EQ(s.ui->totalUserScoreTextT->transform().localScale, (qb::Vec3{1, 1, 1}));
    EXPECT_TRUE(otherTween.isActive());

    // Column 1's rings: shown on the cells with a number, blinked and back to full alpha.
    for (qb::SceneObject* cell : s.ui->cellsColumnTList_2) {
        auto* ring = cell->findChild("SelectionCircle");
        const bool numbered = !cell->get<NumBtn>()->LabelText().empty();
        EXPECT_EQ(ring->activeSelf(), numbered) << cell->name();
        if (numbered) {
            EXPECT_FLOAT_EQ(ring->get<qb::Image>()->color().a, 1.0f) << cell->name();
        }
    }
    // The columns are 0 to 3; an index past them is logged and the call returns.
    s.ui->BlinkColumn(4, 0.3f, 3);
    EXPECT_TRUE(log->contains("BlinkColumn() can't find needed cellsColumnTList"));
}

TEST_F(Screen, ThePopShowsTheOldScoreThenTheNew) {
    // Both numbers come from the arguments: the score itself is still 0 here.
    s.ui->ShowAddedScoreText(50, 140);
    app.step(0.02);
    EXPECT_EQ(s.ui->totalUserScoreText, "50");
    run(0.45);
    EXPECT_EQ(s.ui->totalUserScoreText, "140");
    EXPECT_EQ(s.ui->totalUserScoreTextT->transform().localScale, (qb::Vec3{1, 1, 1}));
}

TEST_F(Screen, BingoOfAnotherPlayerShowsTheLineAndTheOwnShowsTheAnimations) {
    struct Row {
        const char* name;
        // Whether the sender is this client. A given value decides alone; without one the name is
        // compared with the local player's, so "Ana" gets the animations and "Bo" the line.
        std::optional<bool> byLocal;
        bool animation;
    };
    // The local player is "Ana". A sender who is not this client gets the line even when the
    // display names agree.
    const Row rows[] = {
        {"Bo", false, false}, {"Ana", true, true}, {"Ana", false, false}, {"Ana", std::nullopt, true},
        {"Bo", std::nullopt, false},
    };
    for (const auto& row : rows) {
        // A new scene for each row, since the flags shown by one bingo would still be set for the
        // next.
        ScreenScene f;
        f.s.ui->ShowBingo(std::string(row.name), row.byLocal);
        EXPECT_EQ(f.s.ui->bingoAnimationShown, row.animation) << row.name;
        EXPECT_EQ(f.s.ui->bottomPopupBingoShown, !row.animation) << row.name;
        if (!row.animation) {
            EXPECT_EQ(f.s.ui->bottomPopupBingoText, std::string(row.name) + "   BINGO");
        }
        EXPECT_TRUE(f.log->contains("BINGO: " + std::string(row.name) + "/Ana"));
    }
}

TEST_F(Screen, TheEndBoardOrdersTheRowsAndShowsNegativeScoresAsZero) {
    // Cy and Di tie at 80 and keep the order given here. The fraction of 120.9 is dropped, and
    // -30.5 becomes 0.
    s.ui->startRoutine(s.ui->ShowSessionEndPanel({{"Bo", -30.5f}, {"Cy", 80}, {"Ana", 120.9f}, {"Di", 80}}));
    // The star sheet comes first and the board about 2 s in: 1.9 s is just before it, 2.1 s just
    // after.
    run(1.9);
    EXPECT_TRUE(s.ui->starSheetShown);
    EXPECT_FALSE(s.ui->endSessionShown);
    run(0.2);
    ASSERT_TRUE(s.ui->endSessionShown);
    std::vector<std::pair<std::string, float>> rows;
    for (const auto& r : s.ui->endBoardRows) rows.emplace_back(r.playerName.value_or(""), r.playerScores);
    const std::vector<std::pair<std::string, float>> want = {{"Ana", 120}, {"Cy", 80}, {"Di", 80}, {"Bo", 0}};
    EXPECT_EQ(rows, want);
}

TEST_F(Screen, TheBottomBlockRisesWithItsFirstDataAndLowersOnce) {
    qb::RectTransform* block = s.ui->botDataBlockRectT;
    s.ui->startRoutine(s.ui->ShowBotBlockRect(0.5f, {{"Bo", 70}, {"Ana", 40}, {"Cy", 30}, {"Di", 10}}));
    run(0.9);
    // 219 is the raised position and -147 the lowered one.
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, 219}));
    EXPECT_TRUE(s.ui->isBotBlockScoreShownOnce);
    // Four players were passed, but the block keeps three rows.
    EXPECT_EQ(s.ui->botBlockRows.size(), 3u);
    run(2.9);  // raised again 0.5 s later, lowered 3 s after that
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, 219}));
    run(0.6);
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, -147}));
    // The flag is true while the block is lowered, whatever its name suggests.
    EXPECT_TRUE(s.ui->isMiximized);
    EXPECT_TRUE(s.ui->isBotBlock1stTimeShown);
    // Later data only refill it.
    s.ui->startRoutine(s.ui->ShowBotBlockRect(0.5f, {{"Cy", 90}}));
    run(1);
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, -147}));
    // One row, not four: new data replace the old rows.
    EXPECT_EQ(s.ui->botBlockRows.size(), 1u);
}

TEST_F(Screen, TheRoundCounterIsClampedToTheLimit) {
    // The counter can run past the limit, so 31 still reads "28/28", and a negative count reads as
    // 0.
    const std::pair<int, const char*> rows[] = {{0, "0/28"}, {5, "5/28"}, {28, "28/28"}, {31, "28/28"}, {-2, "0/28"}};
    for (const auto& [cur, text] : rows) {
        s.ui->UpdateNumberOfGenerations(cur, 28);
        EXPECT_EQ(s.ui->numbersGenerationsText, text) << cur;
    }
}

// A match played alone: the player taps the drawn cell as soon as it can and answers right.
struct Alone : Screen {
    Alone() {
        auto& player = app.createObject("Player").add<matchtest::ScriptedPlayer>();
        player.tapDelay = 0;
        player.answerDelay = 1;
        s.globals->isGameStarted = true;
    }
    // Steps first and checks after each frame, so it stops in the first frame where the condition
    // holds. The time limit turns a condition that never comes into a failed assertion instead of
    // an endless loop.
    bool runUntil(const std::function<bool()>& done, double seconds = 120) {
        for (double t = 0; t < seconds; t += 0.02) {
            app.step(0.02);
            if (done()) return true;
        }
        return false;
    }
};

TEST_F(Alone, AQuickTapScores90AndTheBottomBlockStaysUpAfterTheFirstRoll) {
    qb::RectTransform* block = s.ui->botDataBlockRectT;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, -147}));
    // Both waits are needed: before the rules come up they are not shown either, so the second
    // wait alone could end at once.
    ASSERT_TRUE(runUntil([&] { return s.ui->rulesShown; }));
    ASSERT_TRUE(runUntil([&] { return !s.ui->rulesShown; }));
    // Still down 1.9 s after the rules have gone, and up by 2.4 s.
    run(1.9);
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, -147}));
    run(0.5);
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, 219}));

    // The number is -1 until the first draw.
    ASSERT_TRUE(runUntil([&] { return s.game->curRanNumber >= 0 && s.ui->generatedNumberShown; }));
    ASSERT_TRUE(runUntil([&] { return s.score->TotalScore().value() > 0; }));
    // 50 x 1.8: with no tap delay the fill is still below 0.2, where the multiplier is at its
    // highest.
    EXPECT_EQ(s.score->TotalScore().value(), 90);
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, 219}));
    // With the block up, this button lowers it.
    s.ui->MaximazeBtn();
    run(0.4);
    EXPECT_EQ(block->anchoredPosition(), (qb::Vec2{0, -147}));
}

}  // namespace
