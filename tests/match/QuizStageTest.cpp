// The question stage on one client: the category match, the buttons and the typing, the judging
// by text, the time-out, the close and the ad cadence, the progress slots, the media choice and
// the statistics of every answer. The match loop idles (the match is not started); questions
// are shown by selector as the loop would.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "content/InternalAdsCtrl.h"
#include "content/UpdateAPIManager.h"
#include "match/CheckUpdateVideo.h"
#include "platform/video/VideoPlayer.h"
#include "match/MessageBus.h"
#include "match/QuestionTimer.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/Texture.h"
#include "platform/ui/UiObjects.h"
#include "tests/match/MatchTestScene.h"
#include "tests/support/TestSupport.h"

namespace {

using Answers = std::vector<std::pair<std::string, bool>>;

// Builds a question whose categoryID is 900 + id, which differs from both the category's code and
// its index, so a test can tell which of the three a row has stored. A nullopt code leaves the
// question without one.
Question makeQuestion(int id, std::optional<std::string> code, std::string category, const Answers& answers) {
    Question q;
    q.id = id;
    q.question = "Question " + std::to_string(id);
    q.categoryName = std::move(category);
    q.catgryCode = std::move(code);
    q.categoryID = 900 + id;
    for (const auto& [text, right] : answers) q.answers.push_back(Answer{text, right});
    return q;
}

const Answers kFour = {{"Mercury", true}, {"Venus", false}, {"Earth", false}, {"Mars", false}};

// One client's stage with a fixed seed, so random choices repeat from run to run. The scope is
// declared after the app and so ends before it. Tests load questions with content, show one by
// code, then tap or let the time run out, and read the recorded answer states and finish times.
struct Stage : ::testing::Test {
    qb::App app{qb::AppOptions{.name = "stage", .seed = 11, .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    matchtest::MatchScene s;
    std::vector<bool> answerStates;  // OnSetAnswerState, in order
    int finished = 0;
    // Stays negative until a stage has finished, then holds the app time of the latest finish.
    double finishedAt = -1;

    explicit Stage(float questionTime = 20) {
        // The scene is built with no categories; each test supplies its own through content.
        s = matchtest::BuildMatchScene(app, {.viewId = 0, .categories = 0, .questionTime = questionTime});
        QuizMngr::OnSetAnswerState.in(app).add(*s.quiz, [this](bool c) { answerStates.push_back(c); });
        s.quiz->onQuestionStageFinished.add(*s.quiz, [this] {
            ++finished;
            finishedAt = app.time();
        });
        // Past the rebuild of the player's rows 2 s after the start.
        for (int i = 0; i < 110; ++i) app.step(0.02);
    }
    // The questions, and one category picture per code 1..categories, each with its own icon.
    void content(std::vector<Question> questions, int categories = 4) {
        Quiz quiz;
        quiz.questionList = std::move(questions);
        std::vector<ScanTexture> pictures;
        for (int c = 1; c <= categories; ++c) {
            ScanTexture t;
            // Codes count from 1 and indexes from 0, so code 3 sits at index 2. The show helper
            // makes the same shift.
            t.catgrytypeIndex = c - 1;
            t.catgryName = "Category " + std::to_string(c);
            t.catgryCode = std::to_string(c);
            // Each picture gets a texture of its own, so comparing sprites tells the categories
            // apart.
            t.catgryIconSprite.ref = qb::Sprite::whole(std::make_shared<qb::Texture>(2, 2));
            pictures.push_back(t);
        }
        qb::SetMatchContent(s, std::move(quiz), std::move(pictures));
        // Must follow the new content: the saved statistics are expected to have one row for each
        // category just loaded.
        s.quiz->SetCatgrySavingDataList();
    }
    void show(int code) {
        QuestionRecvFormat selector;
        selector.categoryID = code - 1;
        selector.categoryCode = code;
        s.quiz->ShowQuestion(selector);
    }
    void run(double seconds) {
        // Rounded rather than truncated: a quotient such as 2.1 / 0.02 can land just under 105,
        // and a plain cast would then lose a frame.
        const auto frames = static_cast<int>(std::lround(seconds / 0.02));
        for (int i = 0; i < frames; ++i) app.step(0.02);
    }
    bool runUntil(const std::function<bool()>& done, double seconds = 60) {
        // The condition is tested before each frame, so one that already holds costs no time. The
        // check after the loop covers the last frame, and false means the time ran out.
        for (double t = 0; t < seconds; t += 0.02) {
            if (done()) return true;
            app.step(0.02);
        }
        return done();
    }
    std::vector<qb::SceneObject*> buttonsWith(const std::string& text) const {
        std::vector<qb::SceneObject*> found;
        // Hidden buttons are left out, and the whole text must match, so a half-typed answer is
        // not found. The result can be empty or hold several buttons when answers repeat.
        for (qb::SceneObject* b : s.quiz->answerBtnList)
            if (b->activeSelf() && QuizMngr::AnswerLabel(*b)->text() == text) found.push_back(b);
        return found;
    }
    static bool shown(const qb::SceneObject& button, const char* child) { return button.findChild(child)->activeSelf(); }
    std::vector<StatisticsAnswer>& rows() { return *s.quiz->userDetailsRef->statsQuestAnsList; }
    // Goes through the button's own press, so a test can also try a button that is not open yet.
    void tap(qb::SceneObject& button) { button.get<qb::Button>()->press(); }
    // Deals the ticket and makes one of its numbers the drawn one.
    int drawTicketNumber() {
        s.game->FillCells();
        // Takes the first cell above zero, column by column, and stores it as the current number,
        // so that a right answer has a cell to collect.
        for (const auto& column : *s.game->ticketColumns)
            for (const auto& cell : column.numCellsList)
                if (cell.num > 0) return s.game->curRanNumber = cell.num;
        // No cell held a number. Callers that depend on one assert a result above zero.
        return -1;
    }
};

TEST_F(Stage, CategoryMatchByCodeThenGeneralThenAnyQuestion) {
    struct Row {
        const char* what;
        std::vector<Question> questions;
        int code;
        std::vector<int> expected;
    };
    // In the General row, code 9 matches no question, so the names decide: questions 2 and 4
    // contain "General", at the start or later in the name, while "general stuff" fails on its
    // small letter.
    const std::vector<Row> rows = {
        {"code", {makeQuestion(1, "1", "Animals", kFour), makeQuestion(2, "2", "Space", kFour),
                  makeQuestion(3, "1", "Animals", kFour)}, 1, {1, 3}},
        {"leading zero", {makeQuestion(1, "03", "Animals", kFour), makeQuestion(2, "3", "Space", kFour)}, 3, {1, 2}},
        {"non-numeric and empty codes match nothing",
         {makeQuestion(1, "x2", "Animals", kFour), makeQuestion(2, "", "Space", kFour),
          makeQuestion(3, std::nullopt, "Space", kFour), makeQuestion(4, "2", "Space", kFour)}, 2, {4}},
        {"General fall-back, case-sensitive",
         {makeQuestion(1, "1", "Animals", kFour), makeQuestion(2, "2", "General Knowledge", kFour),
          makeQuestion(3, "3", "general stuff", kFour), makeQuestion(4, "4", "Very General", kFour)}, 9, {2, 4}},
        {"no General: any question", {makeQuestion(1, "1", "Animals", kFour), makeQuestion(2, "2", "Space", kFour)},
         9, {1, 2}},
    };
    for (const auto& row : rows) {
        content(row.questions);
        // Called directly rather than through ShowQuestion, so the whole candidate list can be
        // compared and not just the one question picked from it.
        s.quiz->ReadAllQuestionsOfCurrentCategoryScanned(row.code);
        std::vector<int> ids;
        for (const auto& q : s.quiz->currentCategoryQuestionList) ids.push_back(q.id);
        EXPECT_EQ(ids, row.expected) << row.what;
    }
}

TEST_F(Stage, OnlyAsManyButtonsAsAnswersShowAndTheyOpenAfterTheTyping) {
    struct Row {
        Answers answers;
        std::size_t shown;
    };
    const std::vector<Row> rows = {
        {{{"Yes", true}, {"No", false}}, 2},
        {{{"Red", false}, {"Green", true}, {"Blue", false}}, 3},
        {kFour, 4},
        {{{"a", false}, {"b", true}, {"c", false}, {"d", false}, {"e", false}}, 4},  // the first four only
    };
    for (const auto& row : rows) {
        content({makeQuestion(1, "1", "Animals", row.answers)});
        show(1);
        ASSERT_TRUE(runUntil([&] { return s.quiz->AnswerButtonsOpen(); }, 10));
        // Multisets compare the texts without regard to which button shows which answer.
        std::multiset<std::string> typed, offered;
        for (std::size_t i = 0; i < row.shown; ++i) offered.insert(row.answers[i].first);
        std::size_t active = 0;
        for (auto* b : s.quiz->answerButtonHolder->children()) {
            if (b->activeSelf()) {
                ++active;
                typed.insert(QuizMngr::AnswerLabel(*b)->text());
            } else {
                // A hidden button must hold no text, or a stale answer could be read from it.
                EXPECT_EQ(QuizMngr::AnswerLabel(*b)->text(), "") << b->name();
            }
        }
        EXPECT_EQ(active, row.shown);
        EXPECT_EQ(typed, offered);
        // Ends the question at once instead of waiting out its 20 s. The stage closes 2 s later,
        // and 2.1 s leaves five spare frames, so the next row starts from a closed stage.
        s.quiz->QuestionTimeUp();
        run(2.1);
        ASSERT_FALSE(s.quiz->IsQuestionShown());
    }
}

TEST_F(Stage, FourAnswersOfTenCharactersTypeIn3Point6SecondsAndStayUntappableUntilThen) {
    content({makeQuestion(1, "1", "Animals",
                          {{"aaaaaaaaaa", true}, {"bbbbbbbbbb", false}, {"cccccccccc", false}, {"dddddddddd", false}})});
    show(1);
    const double shownAt = app.time();
    EXPECT_FLOAT_EQ(s.quiz->totalAnswerLength, 40);
    // Dividing 2 s by 40 characters would give 0.05, but 0.1 s a character is expected: long
    // answers do not type faster than that.
    EXPECT_FLOAT_EQ(s.quiz->ansTypeSpeed, 0.1f);
    // Keeps its negative value if the buttons fail to open within 5 s, which then fails the timing
    // check.
    double openedAt = -1;
    while (app.time() - shownAt < 5) {
        // Tapping the right answer while the answers type is no answer.
        auto right = buttonsWith("aaaaaaaaaa");
        if (!right.empty()) tap(*right.front());
        ASSERT_FALSE(s.quiz->AnswerGiven()) << "tapped at " << app.time() - shownAt;
        app.step(0.02);
        if (s.quiz->AnswerButtonsOpen()) {
            openedAt = app.time();
            break;
        }
    }
    // 4 x (10 - 1) x 0.1 s, plus one frame per answer and the show's end of frame.
    EXPECT_NEAR(openedAt - shownAt, 3.6 + 5 * 0.02, 0.05);
    tap(*buttonsWith("aaaaaaaaaa").front());
    EXPECT_TRUE(s.quiz->AnswerGiven());
    EXPECT_THAT(answerStates, ::testing::ElementsAre(true));
}

TEST_F(Stage, TypingSpeedCountsUtf16UnitsAndTypesWholeCharacters) {
    struct Row {
        const char* what;
        Answers answers;
        float units;
    };
    // The lengths are counted in letters here: 6 + 5 for the Cyrillic pair and 7 + 4 for the
    // Arabic one, both 11. Counting bytes would double that and halve the time per letter, which
    // should be 2 / 11, about 0.18 s.
    const std::vector<Row> rows = {
        {"Cyrillic", {{"Москва", true}, {"Париж", false}}, 11},        // 22 bytes of UTF-8
        {"Arabic", {{"القاهرة", true}, {"دمشق", false}}, 11},           // 2 bytes a letter too
        {"all empty", {{"", true}, {"", false}}, 0},                     // nothing to type: no division
    };
    for (const auto& row : rows) {
        content({makeQuestion(1, "1", "Places", row.answers)});
        show(1);
        EXPECT_FLOAT_EQ(s.quiz->totalAnswerLength, row.units) << row.what;
        EXPECT_FLOAT_EQ(s.quiz->ansTypeSpeed, row.units > 0 ? 2 / row.units : 0) << row.what;
        ASSERT_TRUE(runUntil([&] { return s.quiz->AnswerButtonsOpen(); }, 3)) << row.what;
        // With two empty answers both visible buttons match the empty text, hence two; a non-empty
        // answer must be on exactly one button in full.
        for (const auto& [text, right] : row.answers) EXPECT_EQ(buttonsWith(text).size(), text.empty() ? 2u : 1u) << row.what;
        s.quiz->QuestionTimeUp();
        run(2.1);
    }
}

TEST_F(Stage, AWrongTapCrossesTheTappedButtonAndTicksEveryButtonShowingACorrectText) {
    // The third entry is not flagged, but its text equals the correct one's.
    const Answers answers = {{"Paris", true}, {"Rome", false}, {"Paris", false}, {"Oslo", false}};
    content({makeQuestion(1, "1", "Capitals", answers)});
    show(1);
    ASSERT_TRUE(runUntil([&] { return s.quiz->AnswerButtonsOpen(); }));
    auto* rome = buttonsWith("Rome").front();
    tap(*rome);
    EXPECT_TRUE(shown(*rome, "smallCrossImg"));
    EXPECT_FALSE(shown(*rome, "smallTickImg"));
    EXPECT_EQ(rome->get<qb::Image>()->sprite(), s.quiz->wrongAnswerHighlightedSprite);
    // Both buttons count as correct because judging goes by text, so both need the tick although
    // one entry is flagged false.
    auto paris = buttonsWith("Paris");
    ASSERT_EQ(paris.size(), 2u);
    for (auto* b : paris) {
        EXPECT_TRUE(shown(*b, "smallTickImg"));
        EXPECT_EQ(b->get<qb::Image>()->sprite(), s.quiz->correctAnswerHighlightedSprite);
    }
    auto* oslo = buttonsWith("Oslo").front();
    EXPECT_FALSE(shown(*oslo, "smallTickImg"));
    EXPECT_FALSE(shown(*oslo, "smallCrossImg"));
    EXPECT_THAT(answerStates, ::testing::ElementsAre(false));
    // No button takes a second tap.
    tap(*paris.front());
    EXPECT_THAT(answerStates, ::testing::ElementsAre(false));
    EXPECT_EQ(rows().size(), 1u);
}

// The four passes combine two orders of the answers with two buttons: 0 and 1 flag the first
// "Paris", 2 and 3 the last, and the remainder by 2 picks which of the matching buttons is tapped.
TEST_F(Stage, ATapOnAnyButtonShowingACorrectTextIsCorrect) {
    // Either button showing "Paris", with the flagged entry first or last.
    for (int which = 0; which < 4; ++which) {
        const Answers answers = which < 2 ? Answers{{"Paris", true}, {"Rome", false}, {"Paris", false}}
                                          : Answers{{"Paris", false}, {"Rome", false}, {"Paris", true}};
        content({makeQuestion(1, "1", "Capitals", answers)});
        show(1);
        ASSERT_TRUE(runUntil([&] { return s.quiz->AnswerButtonsOpen(); }));
        auto* b = buttonsWith("Paris")[static_cast<std::size_t>(which % 2)];
        // The number has to be drawn before the tap, because it is the answer that collects it.
        const int number = drawTicketNumber();
        tap(*b);
        EXPECT_TRUE(s.quiz->ansResultStatus) << which;
        EXPECT_TRUE(s.game->IsNumberCollected(number));
        EXPECT_TRUE(shown(*b, "smallTickImg"));
        s.quiz->QuestionTimeUp();
        run(2.1);
    }
    // Four states for four taps: the time-up called after each tap added no wrong answer of its
    // own.
    EXPECT_THAT(answerStates, ::testing::ElementsAre(true, true, true, true));
}

TEST_F(Stage, ATimeOutIsOneWrongAnswerAndTheCellIsNotCollected) {
    content({makeQuestion(1, "1", "Animals", kFour)});
    ASSERT_GT(drawTicketNumber(), 0);
    show(1);
    // Long enough for the 20 s countdown, its 0.4 s of extra frames and the 2 s wait before the
    // close, about 22.4 s together.
    run(25);
    EXPECT_THAT(answerStates, ::testing::ElementsAre(false));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_FALSE(rows()[0].isCorrect);
    EXPECT_EQ(s.quiz->userDetailsRef->totalWrongAnswers, 1);
    EXPECT_FALSE(s.game->IsNumberCollected(s.game->curRanNumber));
    // The game, too, has to learn of the failure, not just the statistics.
    EXPECT_FALSE(s.game->prevAnswerCorrect);
    EXPECT_EQ(finished, 1);
    // The correct answer was shown on its button.
    EXPECT_FALSE(s.quiz->IsQuestionShown());
}

TEST_F(Stage, ATapAt2SecondsStillClosesAfterTheWholeTimePlus2Seconds) {
    // Four characters type at 2 / 4 = 0.5 s each. With the first character of each answer free,
    // that is 2 x 1 x 0.5 = 1 s plus a few frames, so the buttons are open by the tap at 2 s.
    content({makeQuestion(1, "1", "Animals", {{"ab", true}, {"cd", false}})});
    show(1);
    const double shownAt = app.time();
    run(2);
    ASSERT_TRUE(s.quiz->AnswerButtonsOpen());
    // The tap settles the answer but does not shorten the question: the close still waits for the
    // countdown.
    tap(*buttonsWith("ab").front());
    ASSERT_TRUE(runUntil([&] { return finished > 0; }, 30));
    // 20 whole-second steps, each started on the frame after the previous one, then the 2 s wait.
    EXPECT_NEAR(finishedAt - shownAt, 20 + 20 * 0.02 + 2, 0.05);
    EXPECT_EQ(finished, 1);
    EXPECT_THAT(answerStates, ::testing::ElementsAre(true));
}

TEST_F(Stage, TheStageFinishedHandlersSeeTheOldQuestionCount) {
    content({makeQuestion(1, "1", "Animals", kFour)});
    std::vector<int> seen;
    // Records the count as a finish handler sees it. The count goes up after the handlers, so the
    // first finish reads 0 and the second 1, while 2 is left at the end.
    s.quiz->onQuestionStageFinished.add(*s.quiz, [&] { seen.push_back(s.quiz->numOfAskedQuestions); });
    for (int i = 0; i < 2; ++i) {
        show(1);
        s.quiz->QuestionTimeUp();
        run(2.1);
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(0, 1));
    EXPECT_EQ(s.quiz->numOfAskedQuestions, 2);
}

TEST_F(Stage, AdsAreAskedForAtEveryFifthQuestionEndWhenReady) {
    struct Row {
        int readyFrom;  // the question end from which an ad is ready
        std::vector<int> expected;
    };
    // With an ad ready from the start, the first request waits for the fifth end. With one ready
    // from the seventh, the fifth and sixth pass without a request, the seventh asks at once, and
    // the next five are counted from there: 12, not 10.
    const std::vector<Row> table = {{1, {5, 10, 15}}, {7, {7, 12}}};
    for (const auto& row : table) {
        // Each row runs in an App of its own, so question counts and ad requests start from
        // nothing.
        qb::App other(qb::AppOptions{.name = "ads", .seed = 3, .consoleLogLevel = "off"});
        qb::App::Scope in(other);
        auto parts = matchtest::BuildMatchScene(other, {.viewId = 0, .questionTime = 1});
        auto* ads = InternalAdsCtrl::Instance();
        ASSERT_NE(ads, nullptr);
        std::vector<int> askedAt;
        for (int q = 1; q <= 15; ++q) {
            // Set before the question is shown, so that the readiness is already in place when
            // this question ends.
            ads->isAdsReady = q >= row.readyFrom;
            const int before = ads->showRequests;
            QuestionRecvFormat selector;
            selector.categoryID = 0;
            selector.categoryCode = 1;
            parts.quiz->ShowQuestion(selector);
            // The 200 frames are 4 s, which leaves room for the 1 s question and the 2 s wait. The
            // loop leaves early once the question has been counted.
            for (int f = 0; f < 200 && parts.quiz->numOfAskedQuestions < q; ++f) other.step(0.02);
            ASSERT_EQ(parts.quiz->numOfAskedQuestions, q);
            if (ads->showRequests > before) askedAt.push_back(q);
        }
        EXPECT_EQ(askedAt, row.expected) << row.readyFrom;
    }
}

TEST_F(Stage, ATimerShorterThanTheTypingNeverOpensTheButtons) {
    // Two seconds against the 3.6 s that these forty characters need, so the time runs out in the
    // middle of the typing.
    s.timer->totalQuestionTime = 2;
    content({makeQuestion(1, "1", "Animals",
                          {{"aaaaaaaaaa", true}, {"bbbbbbbbbb", false}, {"cccccccccc", false}, {"dddddddddd", false}})});
    ASSERT_GT(drawTicketNumber(), 0);
    show(1);
    for (int f = 0; f < 300; ++f) {
        app.step(0.02);
        for (qb::SceneObject* b : s.quiz->answerBtnList) {
            // A button may be visible or interactable on its own while the typing runs, but not
            // both at once.
            EXPECT_FALSE(b->get<qb::Button>()->isInteractable() && b->activeInHierarchy()) << "frame " << f;
            // Every button is pressed on every frame, so a moment of being open, before or after
            // the time-up, would show up as an extra answer or a collected cell.
            tap(*b);
        }
    }
    EXPECT_THAT(answerStates, ::testing::ElementsAre(false));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_FALSE(s.game->IsNumberCollected(s.game->curRanNumber));
    EXPECT_EQ(finished, 1);
}

TEST_F(Stage, WithoutAnyQuestionTheRoundEndsAsAWrongAnswer) {
    content({});
    show(1);
    // Far less than the 20 s question time: with nothing to show, the round has to end without
    // running the countdown.
    run(2.5);
    EXPECT_THAT(answerStates, ::testing::ElementsAre(false));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(s.quiz->userDetailsRef->totalAttemptedQuestions, 1);
    EXPECT_FALSE(s.quiz->IsQuestionShown());
}

TEST_F(Stage, AQuestionWhoseCorrectAnswerWouldBeCutIsSkipped) {
    auto& log = app.captureLog();
    // The correct answer is fifth and there are four buttons, so the first question could not be
    // answered. Both questions have code 1, which makes both candidates for the category.
    content({makeQuestion(1, "1", "Animals", {{"a", false}, {"b", false}, {"c", false}, {"d", false}, {"e", true}}),
             makeQuestion(2, "1", "Animals", kFour)});
    // Repeated because a single show could land on question 2 by chance.
    for (int i = 0; i < 8; ++i) {
        show(1);
        ASSERT_NE(s.quiz->CurrentQuestion(), nullptr);
        EXPECT_EQ(s.quiz->CurrentQuestion()->id, 2);
    }
    // A lower bound, as the number of times question 1 comes up is not fixed by this test.
    EXPECT_GE(log.count("question 1 skipped"), 1u);
}

TEST_F(Stage, SixCategoriesEnlargeTheProgressIconsAndWidenTheirGrid) {
    for (int n : {5, 6, 7}) {
        qb::App other(qb::AppOptions{.name = "slots", .seed = 1, .consoleLogLevel = "off"});
        qb::App::Scope in(other);
        auto parts = matchtest::BuildMatchScene(other, {.viewId = 0, .categories = n});
        const auto& slots = parts.quiz->catgryProgressImages;
        // The scene has seven slots whatever the number of categories; the surplus ones are hidden
        // rather than removed.
        ASSERT_EQ(slots.size(), 7u);
        const float scale = n == 6 ? 1.5f : 1.0f;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(slots[i]->activeSelf(), static_cast<int>(i) < n) << n << " slot " << i;
            if (static_cast<int>(i) >= n) continue;
            EXPECT_EQ(slots[i]->findChild("characterImg")->transform().localScale.x, scale) << n;
            EXPECT_EQ(slots[i]->findChild("questCounterTxt")->get<qb::Label>()->text(), "0");
        }
        const auto spacing = slots[0]->parent()->get<qb::GridLayout>()->spacing();
        // Compares two truths: the spacing of 75 by 0 must be there with six categories and must
        // not be there with five or seven.
        EXPECT_EQ(spacing.x == 75 && spacing.y == 0, n == 6) << n;
    }
}

TEST_F(Stage, APictureThatIsMissingShowsTheCategoryIconElseTheDefault) {
    auto q = makeQuestion(1, "2", "Space", kFour);
    // Names a file that is not created, so the question asks for a picture that cannot be loaded.
    q.spritePath = app.persistentPath() + "/nothing-here.png";
    content({q}, 2);
    show(2);
    EXPECT_EQ(s.quiz->questionImage->sprite(),
              s.quiz->catListHolderRef.categoryList[1].catgryScanTextureDetails.catgryIconSprite.ref);
    s.quiz->QuestionTimeUp();
    run(2.1);
    // No question has code 3 and no category is General, so the same question is shown again,
    // still without its picture.
    show(3);  // a code beyond the category list: no icon
    EXPECT_EQ(s.quiz->questionImage->sprite(), s.quiz->defaultQuestionSprite);
}

TEST_F(Stage, OnlyVideosInsideTheStoresVideoFolderAreOpened) {
    auto& store = app.createObject("store").add<UpdateAPIManager>();
    // One frame for the store to start before its folder path is read below.
    app.step(0.02);
    auto& files = app.service<qb::Files>();
    const std::string inside = store.questionVideosPath + "/Dravani/en/0.mp4";
    const std::string outside = app.persistentPath() + "/elsewhere.mp4";
    // As text this path begins with the video folder, but the two dots lead out of it. A plain
    // comparison of the beginning would accept it.
    const std::string sneaky = store.questionVideosPath + "/../elsewhere.mp4";
    files.createFolders(store.questionVideosPath + "/Dravani/en");
    // The outside file really exists, so its refusal is due to its place and not to its absence.
    // The missing one in the table covers the other case.
    for (const auto& p : {inside, outside}) ASSERT_TRUE(files.writeText(p, "video"));
    struct Row {
        std::string path;
        bool plays;
    };
    for (const Row& row : {Row{inside, true}, Row{outside, false}, Row{sneaky, false},
                           Row{store.questionVideosPath + "/missing.mp4", false}}) {
        auto q = makeQuestion(1, "1", "Animals", kFour);
        q.videoPath = row.path;
        content({q}, 1);
        qb::VideoPlayer* player = s.quiz->_quizMediaPlayer->thisMediaPlayer;
        ASSERT_TRUE(player);
        // Clears the source left by the row before; otherwise a refused video could still appear
        // to be loaded.
        player->close();
        show(1);
        EXPECT_EQ(player->source(), row.plays ? row.path : "") << row.path;
        EXPECT_EQ(s.quiz->quizVideoViewer->activeSelf(), row.plays) << row.path;
        s.quiz->QuestionTimeUp();
        run(2.1);
    }
}

TEST_F(Stage, TheEnlargedPictureIsBackToNormalAtTheNextQuestion) {
    content({makeQuestion(1, "1", "Animals", kFour)});
    show(1);
    s.quiz->EnlargeQuestionImage();
    EXPECT_EQ(s.quiz->questionImage->object().transform().localScale.x, 2);
    // Shown again without closing the first question, so the reset of the size has to come from
    // showing and not from the close.
    show(1);
    EXPECT_EQ(s.quiz->questionImage->object().transform().localScale.x, 1);
    EXPECT_FALSE(s.quiz->enlargeSprite);
}

TEST_F(Stage, EveryAnswerCountsInTheRowsOfItsCategoryAndInTheTotals) {
    content({makeQuestion(1, "1", "Animals", kFour), makeQuestion(2, "2", "Space", kFour),
             makeQuestion(3, "3", "Rivers", kFour)},
            3);
    struct Step {
        int code;
        bool right;  // false: no tap (time-out)
    };
    // Code 3 comes up three times, right, wrong, right, with other categories in between, so
    // counts kept by order of play instead of by category would come out wrong.
    const std::vector<Step> steps = {{3, true}, {1, false}, {3, false}, {3, true}, {2, true}};
    for (const auto& step : steps) {
        show(step.code);
        if (step.right) {
            ASSERT_TRUE(runUntil([&] { return s.quiz->AnswerButtonsOpen(); }));
            tap(*buttonsWith("Mercury").front());
        }
        // After a tap this just moves on to the close; for a step without one it is the wrong
        // answer itself.
        s.quiz->QuestionTimeUp();
        run(2.1);
    }
    const auto& user = *s.quiz->userDetailsRef;
    ASSERT_EQ(rows().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(rows()[i].questionID, steps[i].code);
        EXPECT_EQ(rows()[i].questIndex, steps[i].code - 1);  // position in the loaded list
        // The ids equal the codes in this test, so the 900 + id given to each question can be
        // checked through the step's code.
        EXPECT_EQ(rows()[i].questionCategory, 900 + steps[i].code);
        EXPECT_EQ(rows()[i].isCorrect, steps[i].right);
    }
    EXPECT_EQ(user.totalCorrectAnswers, 3);
    EXPECT_EQ(user.totalWrongAnswers, 2);
    EXPECT_EQ(user.totalAttemptedQuestions, 5);
    const auto& saved = *user.savingCatgryData;
    ASSERT_EQ(saved.size(), 3u);
    // Three visits to code 3, of which two were right and one wrong. The same figures are expected
    // in the category list below, which is kept separately from the user's saved rows.
    EXPECT_EQ(saved[2].catgryScannedTimes, 3);
    EXPECT_EQ(saved[2].categoryCorrectAnsCount, 2);
    EXPECT_EQ(saved[2].categoryWrongAnsCount, 1);
    EXPECT_EQ(saved[0].categoryWrongAnsCount, 1);
    const auto& rivers = s.quiz->catListHolderRef.categoryList[2];
    EXPECT_EQ(rivers.visitedCount, 3);
    EXPECT_EQ(rivers.noOfCorrectAnswers, 2);
    // The category that ended on a right answer expects 1; code 1, which was only timed out,
    // expects 2 below.
    EXPECT_EQ(rivers.ansVal, 1);
    EXPECT_EQ(s.quiz->catListHolderRef.categoryList[0].ansVal, 2);
    // The progress slot of code 3 shows the category's correct count.
    EXPECT_EQ(s.quiz->catgryProgressImages[2]->findChild("questCounterTxt")->get<qb::Label>()->text(), "2");
}

TEST_F(Stage, ACategoryIndexOutsideTheListsCountsOnlyTheTotals) {
    content({makeQuestion(1, "1", "Animals", kFour)}, 1);
    show(1);
    // Set after the show, which would otherwise put its own index here. With one category loaded,
    // 7 is past the end of both lists.
    s.quiz->catIDForCatHolderRef = 7;
    s.quiz->SetScoreAndSendToClientNetwork(true);
    EXPECT_EQ(s.quiz->userDetailsRef->totalCorrectAnswers, 1);
    EXPECT_EQ(s.quiz->userDetailsRef->totalAttemptedQuestions, 1);
    EXPECT_EQ(rows().size(), 1u);
    // The first category stays at zero: an index out of range is not moved to the nearest valid
    // one.
    EXPECT_EQ((*s.quiz->userDetailsRef->savingCatgryData)[0].categoryCorrectAnsCount, 0);
    EXPECT_EQ(s.quiz->catListHolderRef.categoryList[0].visitedCount, 0);
}

TEST_F(Stage, TheSignUpRecordReplacesThePlayerAndGetsOneRowPerCategory) {
    content({makeQuestion(1, "1", "Animals", kFour)}, 3);
    auto user = std::make_shared<User>();
    user->username = "Zoe";
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::SET_USER_STATS_ATSTART, RXPayload(user)));
    // A payload of another type under the same message id. It has to be ignored and must not
    // displace the record sent just before it.
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::SET_USER_STATS_ATSTART, RXPayload(std::make_shared<std::string>("not a record"))));
    app.step(0.02);
    // Compares the pointers: the stage takes over the published record itself, so the rows it adds
    // are visible through it.
    ASSERT_EQ(s.quiz->userDetailsRef, user);
    ASSERT_EQ(user->savingCatgryData->size(), 3u);
    EXPECT_EQ((*user->savingCatgryData)[1].headerName, "Category 2");
}

TEST(QuizStageClients, TwoClientsGivenTheSameSelectorMayShowDifferentQuestions) {
    std::set<int> ids;
    // One App for each seed stands for a separate client; all six receive the same selector.
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        qb::App app(qb::AppOptions{.name = "client", .seed = seed, .consoleLogLevel = "off"});
        qb::App::Scope scope(app);
        auto s = matchtest::BuildMatchScene(app, {.viewId = 0, .categories = 2});
        QuestionRecvFormat selector;
        selector.questID = 0;
        selector.categoryID = 1;
        selector.categoryCode = 2;
        s.quiz->ShowQuestion(selector);
        ASSERT_NE(s.quiz->CurrentQuestion(), nullptr);
        // The clients do have to agree on the category, although the question within it is their
        // own choice.
        EXPECT_EQ(s.quiz->CurrentQuestion()->catgryCode, "2");
        ids.insert(s.quiz->CurrentQuestion()->id);
    }
    EXPECT_GT(ids.size(), 1u);
}

TEST(QuizStageMatch, AfterAMatchThePlayersRowsMatchItsAnswers) {
    qb::App app(qb::AppOptions{.name = "stats", .seed = 5, .consoleLogLevel = "off"});
    auto s = matchtest::BuildMatchScene(app, {.viewId = 0, .roundLimit = 6, .questionTime = 5});
    auto& player = app.createObject("player").add<matchtest::ScriptedPlayer>();
    player.answerDelay = 0;
    std::vector<std::pair<int, bool>> given;  // question id, answered right
    int n = 0;
    player.policy = [&](const Question& q) {
        // Repeats right, wrong, right: the remainders are 0, 1 and 2, and 1 is the wrong one. The
        // counter lives outside the lambda, so the pattern runs on across rounds.
        const bool right = (n++ % 3) != 1;
        given.emplace_back(q.id, right);
        return right ? matchtest::ScriptedPlayer::Reply::Correct : matchtest::ScriptedPlayer::Reply::Wrong;
    };
    // Starts the match only after the policy is set, so the first question already finds a player
    // that can answer.
    s.globals->isGameStarted = true;
    // At most 60000 frames, or 1200 s of match time, so a match that does not end fails the test
    // instead of hanging it.
    for (int i = 0; i < 60000 && !s.game->isGameOver; ++i) app.step(0.02);
    ASSERT_TRUE(s.game->isGameOver);
    const auto& user = *s.quiz->userDetailsRef;
    const auto& rows = *user.statsQuestAnsList;
    ASSERT_FALSE(given.empty());
    ASSERT_EQ(rows.size(), given.size());
    int right = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].questionID, given[i].first);
        EXPECT_EQ(rows[i].isCorrect, given[i].second);
        // The sample questions of category c have ids c * 100 + k.
        EXPECT_EQ(rows[i].categoryName, "Category " + std::to_string(given[i].first / 100));
        right += given[i].second ? 1 : 0;
    }
    EXPECT_EQ(user.totalCorrectAnswers, right);
    EXPECT_EQ(user.totalCorrectAnswers + user.totalWrongAnswers, user.totalAttemptedQuestions);
    EXPECT_EQ(user.totalAttemptedQuestions, static_cast<int>(rows.size()));
    int perCategory = 0;
    for (const auto& row : *user.savingCatgryData) perCategory += row.categoryCorrectAnsCount + row.categoryWrongAnsCount;
    // Each answer must be counted in one category; a lost or doubled one would break this sum even
    // where the totals agree.
    EXPECT_EQ(perCategory, user.totalAttemptedQuestions);
}

}  // namespace

namespace {

TEST_F(Stage, TheTimeUpComesOnceAtTheEndOfTheLastStep) {
    content({makeQuestion(1, "1", "Animals", kFour)});
    show(1);
    const double shownAt = app.time();
    double upAt = -1;
    // 26 s, well past the close at about 22.4 s, so a second time-up would still be caught by the
    // counts below.
    for (int f = 0; f < 1300; ++f) {
        app.step(0.02);
        if (upAt < 0 && s.quiz->AnswerGiven()) upAt = app.time();
    }
    // Twenty steps of 1 s plus one frame each give 20.4 s. The tolerance is half a frame, so even
    // one frame early or late fails.
    EXPECT_NEAR(upAt - shownAt, 20 + 20 * 0.02, 0.01);
    EXPECT_EQ(answerStates.size(), 1u);
    EXPECT_EQ(finished, 1);
}

// The answers' best-fit size is measured once for the process and shared by its Apps: whatever
// was measured before, each App gets the size a fresh layout of its own label finds, and what
// the size depends on (the text, the rectangle, the limits, the font's files) is measured anew.
TEST(AnswerFit, EveryAppGetsTheSizeAFreshLayoutOfItsLabelFinds) {
    namespace fs = std::filesystem;
    // What the fitted size may depend on; each later case changes one of these against an earlier
    // one.
    struct Case {
        const char* text;
        qb::Vec2 extents;
        int maxSize;
        bool monoFont;  // the App's font folder holds a monospaced font under the default's name
    };
    // The second, third and fourth cases change the text, the width and the size limit of the
    // first. The last two are alike but for the font.
    const Case cases[] = {
        {"Ganymede", {400, 60}, 40, false},
        {"The largest moon of the whole solar system", {400, 60}, 40, false},
        {"Ganymede", {120, 60}, 40, false},
        {"Ganymede", {400, 60}, 22, false},
        {"Wimm Mmmw Iiii", {250, 60}, 40, false},
        {"Wimm Mmmw Iiii", {250, 60}, 40, true},
    };
    qb::test::TempDir mono;
    // Copied under the default font's name, so the name stays equal and just the file behind it
    // differs. A measurement remembered by name alone would return the wrong size.
    fs::copy_file(fs::path(qb::FontLibrary::systemFontFolder()) / "NotoSansMono-Regular.ttf",
                  mono.path() / "NotoSans-Regular.ttf");
    // The reference value: a new generator lays the text out from the label's settings, without
    // going through BestFitSize or what it has remembered.
    auto fresh = [](const qb::Label& label, qb::Vec2 extents) {
        qb::TextSettings settings = label.generationSettings(extents);
        settings.scaleFactor = 1;
        qb::TextGenerator generator;
        EXPECT_TRUE(generator.populate(label.text(), settings));
        return generator.fontSizeUsed();
    };
    std::vector<int> sizes;
    for (const auto& c : cases) {
        int seen = -1;
        // Two Apps in turn with the same label, so the second can meet what the first one measured
        // and must still get the same size.
        for (const char* name : {"first", "second"}) {
            qb::App app(qb::AppOptions{.name = name, .consoleLogLevel = "off"});
            qb::App::Scope scope(app);
            // Has to come before the label is created and measured, so that the other font is the
            // one used for it.
            if (c.monoFont) app.service<qb::FontLibrary>().setFontFolder(mono.str());
            auto& canvas = qb::createCanvas(app, "Canvas");
            auto& label = qb::createElement(app, "AnswerText", canvas.object(), {}, c.extents).object().add<qb::Label>();
            label.setText(c.text);
            label.setMaxSize(c.maxSize);
            label.setBestFit(true);
            const auto size = QuizMngr::BestFitSize(label, c.extents);
            ASSERT_TRUE(size) << c.text;
            EXPECT_EQ(*size, fresh(label, c.extents)) << c.text << " in " << name;
            // Negative in the first App, which has nothing to be compared with yet.
            if (seen >= 0) {
                EXPECT_EQ(*size, seen) << c.text;
            }
            seen = *size;
        }
        sizes.push_back(seen);
    }
    // Each case differs from the first of its kind, or the table would show nothing.
    EXPECT_NE(sizes[1], sizes[0]);
    EXPECT_NE(sizes[2], sizes[0]);
    EXPECT_NE(sizes[3], sizes[0]);
    EXPECT_NE(sizes[5], sizes[4]);
}

}  // namespace
