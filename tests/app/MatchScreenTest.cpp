// The match screen's looks over a match played alone: a pointer click lands on the cell or the
// answer button it is aimed at and counts as the tap, and the end board shows what the match
// loop left.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/MatchScreen.h"
#include "content/UpdateAPIManager.h"
#include "match/CheckUpdateVideo.h"
#include "match/QuestionRecvFormat.h"
#include "platform/anim/Animator.h"
#include "platform/render/PictureCodec.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/video/VideoPlayer.h"
#include "tests/match/MatchTestScene.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets a fresh app with a fixed seed and a match scene with its looks built. One frame
// has already run when the test body starts, so the screen has been through an update.
struct Screen : ::testing::Test {
    Screen() : app(qb::AppOptions{.name = "screen", .seed = 4, .consoleLogLevel = "off"}) {
        s = matchtest::BuildMatchScene(app, {.viewId = 0, .looks = true});
        app.step(0.02);
    }
    // The mean of two opposite corners: a cell from (100, 40) to (164, 104) is aimed at in (132,
    // 72).
    static qb::Vec2 centre(const qb::SceneObject& o) {
        auto c = qb::RectTransform::of(o)->worldCorners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // Only a position is passed on, so whatever lies topmost there takes the click, as with a real
    // pointer. The frame after it lets the app act on it.
    void click(const qb::SceneObject& o) {
        app.service<qb::Input>().click(centre(o));
        app.step(0.02);
    }
    // Counts game time, not real time, and steps before it asks, so a condition that already holds
    // still costs one frame. Tests assert the result, because false means that the time ran out.
    bool runUntil(const std::function<bool()>& done, double seconds = 120) {
        for (double t = 0; t < seconds; t += 0.02) {
            app.step(0.02);
            if (done()) return true;
        }
        return false;
    }
    // The app is declared before the scene, so it is built first and outlives the scene's
    // references to its objects.
    qb::App app;
    matchtest::MatchScene s;
};

// Widgets taken away while the screen lives (a header label, a row of the running top three)
// are passed over from then on; the rest of the screen goes on showing the loop's values.
TEST_F(Screen, WidgetsDestroyedUnderTheScreenArePassedOver) {
    ASSERT_NE(s.screen, nullptr);
    ASSERT_TRUE(s.screen->scoreText && s.screen->roundsText && !s.screen->topNames.empty());
    // One lone label and one entry of a list are taken away. The list entry keeps its place and
    // reads as null, so the other rows keep their indexes.
    app.destroy(s.screen->scoreText->object());
    app.destroy(s.screen->topNames[0]->object());
    app.step(0.02);
    EXPECT_FALSE(s.screen->scoreText);
    EXPECT_FALSE(s.screen->topNames[0]);
    s.globals->isGameStarted = true;
    // Waiting for both the drawn number and the top three makes the screen write around both gaps.
    ASSERT_TRUE(runUntil([&] { return s.ui->generatedNumberShown && s.ui->isBotBlock1stTimeShown; }));
    EXPECT_EQ(s.screen->roundsText->text(), s.ui->numbersGenerationsText);
    EXPECT_FALSE(s.screen->roundsText->text().empty());
}

// A manager taken away stops the screen: it writes nothing more and reads nothing of the gone one.
TEST_F(Screen, AManagerTakenAwayLeavesTheScreenAsItWas) {
    s.globals->isGameStarted = true;
    ASSERT_TRUE(runUntil([&] { return s.ui->generatedNumberShown; }));
    // The text is copied, so it can be compared after the manager is gone.
    const std::string rounds = s.screen->roundsText->text();
    // From here on s.ui points to a destroyed component and must not be used again in this test.
    app.destroy(*s.ui);
    for (int i = 0; i < 5; ++i) app.step(0.02);
    // Frames have been stepped already; the direct call covers callers that refresh the screen
    // themselves.
    s.screen->Refresh();
    EXPECT_EQ(s.screen->roundsText->text(), rounds);
}

TEST_F(Screen, ClicksOnTheDrawnCellAndAnAnswerAreTheTapAndTheAnswer) {
    s.globals->isGameStarted = true;
    ASSERT_TRUE(runUntil([&] { return s.game->allowSelectNumberOnTicket && s.ui->generatedNumberShown; }));
    // Every cell is the topmost thing at its centre: nothing of the screen lies over the ticket.
    for (auto* cell : s.cells) {
        // The ray may hit the cell itself or something inside it, such as its label; anything else
        // would take the player's tap away.
        auto* hit = app.service<qb::EventSystem>().raycast(centre(cell->object()));
        ASSERT_NE(hit, nullptr) << cell->object().name();
        EXPECT_TRUE(&hit->object() == &cell->object() || hit->object().isDescendantOf(cell->object()))
            << cell->object().name() << " is covered by " << hit->object().name();
    }
    // The cell is found by its text. If the number drawn with this seed were not on the ticket,
    // the pointer would stay null and the assertion would stop the test.
    NumBtn* drawn = nullptr;
    for (NumBtn* btn : s.ui->numBtnsList)
        if (btn->LabelText() == s.ui->generatedNumber) drawn = btn;
    ASSERT_NE(drawn, nullptr);
    click(drawn->object());
    EXPECT_TRUE(s.game->isNumberCellBtnPressed);

    ASSERT_TRUE(runUntil([&] { return s.quiz->IsQuestionShown(); }));
    const Question* q = s.quiz->CurrentQuestion();
    ASSERT_NE(q, nullptr);
    // While the answers type, a click on a button is no answer.
    click(*s.quiz->answerBtnList[0]);
    // An answer taken this early would also spoil the rest of the test, since the click on the
    // right button would then be the second one.
    EXPECT_FALSE(s.quiz->AnswerGiven());
    ASSERT_TRUE(runUntil([&] { return s.quiz->AnswerButtonsOpen(); }));
    // Buttons are matched to answers by their text, so the test does not depend on the order in
    // which the stage lays the answers out.
    qb::SceneObject* right = nullptr;
    for (qb::SceneObject* btn : s.quiz->answerBtnList)
        for (const auto& a : q->answers)
            if (a.isCorrect && a.answer.value_or("") == QuizMngr::AnswerLabel(*btn)->text()) right = btn;
    ASSERT_NE(right, nullptr);
    click(*right);
    EXPECT_TRUE(s.quiz->AnswerGiven());
    EXPECT_EQ(s.quiz->answerBtnObjTemp, right);
    // The highlight and the result line are checked after one more frame, which gives the screen
    // time to show the answer.
    app.step(0.02);
    EXPECT_EQ(right->get<qb::Image>()->sprite(), s.quiz->correctAnswerHighlightedSprite);
    EXPECT_EQ(s.screen->resultText->text(), "Right!");
    EXPECT_TRUE(drawn->SelectionCircleShown());  // the cell is collected
    // A second click changes nothing.
    for (qb::SceneObject* btn : s.quiz->answerBtnList)
        if (btn != right) {
            click(*btn);
            break;
        }
    EXPECT_EQ(s.quiz->answerBtnObjTemp, right);
    // The remembered button alone would not show a second count, so the number of attempts is
    // checked too.
    EXPECT_EQ(s.quiz->userDetailsRef->totalAttemptedQuestions, 1);
}

// A cell's backing panel is greyed while the cell has no number, and follows it each frame.
TEST_F(Screen, TicketBacksFollowTheirCellsNumbers) {
    auto& screen = *s.screen;
    // The two lists run in parallel: the panel at an index belongs to the cell at the same index.
    ASSERT_EQ(screen.cells.size(), screen.cellBacks.size());
    ASSERT_GE(screen.cells.size(), 2u);
    auto back = [&](std::size_t i) { return screen.cellBacks[i]->color(); };
    screen.cells[0]->SetLabelText("");
    screen.cells[1]->SetLabelText("17");
    app.step(0.02);
    EXPECT_EQ(back(0), screen.cellBlank);
    EXPECT_EQ(back(1), screen.cellFilled);
    // The two cells swap roles, so each panel has to change colour, one in each direction.
    screen.cells[0]->SetLabelText("5");
    screen.cells[1]->SetLabelText("");
    app.step(0.02);
    EXPECT_EQ(back(0), screen.cellFilled);
    EXPECT_EQ(back(1), screen.cellBlank);
    screen.cellFilled = qb::Color::rgba8(1, 2, 3);
    app.step(0.02);
    EXPECT_EQ(back(0), screen.cellFilled) << "a new colour of the look reaches the panels";
}

// The screen writes a widget only when what it shows changed: after frames in which nothing
// moved, each value still reaches its widget in the very next frame.
TEST_F(Screen, EachShownValueReachesItsWidgetInTheNextFrame) {
    auto& ui = *s.ui;
    auto& screen = *s.screen;
    // One change of the loop's state and the test that its widget shows it; the name tells in a
    // failure which one was late.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    // The cases share one screen and build on each other, so their order matters. The drawn 42
    // gives way to "?" while the head rolls and must come back when it rests, and "a top score"
    // changes the row that "the top three" put in.
    const std::vector<Case> cases = {
        {"the score", [&] { ui.totalUserScoreText = "1234"; }, [&] { return screen.scoreText->text() == "1234"; }},
        {"the rounds", [&] { ui.numbersGenerationsText = "7/40"; }, [&] { return screen.roundsText->text() == "7/40"; }},
        {"the own name", [&] { ui.userNameInBingoScreenText = "Zed"; },
         [&] { return screen.userNameText->text() == "Zed" && screen.bingoAnimationText->text() == "Zed"; }},
        {"the rules", [&] { ui.rulesShown = !ui.rulesShown; },
         [&] { return screen.rulesPanel->activeSelf() == ui.rulesShown; }},
        {"the drawn number",
         [&] {
             ui.generatedNumber = "42";
             ui.generatedNumberShown = true;
         },
         [&] { return screen.generatedNumberText->text() == "42"; }},
        {"the head rolling", [&] { ui.robotHeadRotAnimator->setEnabled(true); },
         [&] { return screen.generatedNumberText->text() == "?"; }},
        {"the head at rest", [&] { ui.robotHeadRotAnimator->setEnabled(false); },
         [&] { return screen.generatedNumberText->text() == "42"; }},
        {"a blinking column", [&] { ui.blinkedColumns = {2}; },
         [&] { return screen.columnLines[2]->activeSelf() && !screen.columnLines[1]->activeSelf(); }},
        {"the blank cells' look", [&] { screen.cellBlank = qb::Color::rgba8(9, 8, 7); },
         [&] {
             // The first blank cell decides. If the ticket had none, the case would fail instead
             // of passing without having checked anything.
             for (std::size_t i = 0; i < screen.cells.size(); ++i)
                 if (screen.cells[i]->LabelText().empty()) return screen.cellBacks[i]->color() == screen.cellBlank;
             return false;
         }},
        {"the top three", [&] { ui.botBlockRows = {{"Bo", 77.9f}}; },
         [&] {
             // The score 77.9 shows as 77: the fraction is dropped, not rounded up to 78. Just one
             // row is set, so the second name has to be hidden.
             return screen.topNames[0]->text() == "Bo" && screen.topScores[0]->text() == "77" &&
                    !screen.topNames[1]->object().activeSelf();
         }},
        {"a top score", [&] { ui.botBlockRows[0].playerScores = 80; },
         [&] { return screen.topScores[0]->text() == "80"; }},
        {"the multiplier", [&] { ui.fastPressMultiplierText = "x3"; },
         [&] { return screen.multiplierText->text() == "x3"; }},
        {"the bingo line",
         [&] {
             ui.bottomPopupBingoShown = true;
             ui.bottomPopupBingoText = "Bo   BINGO";
         },
         [&] { return screen.bingoPopup->activeSelf() && screen.bingoPopupText->text() == "Bo   BINGO"; }},
        {"the star sheet", [&] { ui.starSheetShown = true; }, [&] { return screen.starSheet->activeSelf(); }},
        {"the end board",
         [&] {
             ui.endSessionShown = true;
             ui.endBoardRows = {{"Bo", 240}};
         },
         [&] { return screen.endBoard->activeSelf() && screen.endScores[0]->text() == "240"; }},
        {"an end score", [&] { ui.endBoardRows[0].playerScores = 250; },
         [&] { return screen.endScores[0]->text() == "250"; }},
        {"the end rows' look", [&] { screen.rowNormal = qb::Color::rgba8(1, 2, 3); },
         [&] { return screen.endRows[0]->color() == screen.rowNormal; }},
    };
    for (const auto& c : cases) {
        // The idle frames let the screen settle, so the change that follows must be noticed by
        // itself and can't ride along with an earlier update.
        for (int i = 0; i < 3; ++i) app.step(0.02);
        c.change();
        // Exactly one frame is allowed; a widget that follows a frame later fails its case.
        app.step(0.02);
        EXPECT_TRUE(c.shown()) << c.what;
    }
}

// While a question shows, its category, the bonus line and the answer's result follow the quiz
// stage's values from the next frame on, and a value moving back shows again.
TEST_F(Screen, TheQuestionsTextsFollowTheQuizStageInTheNextFrame) {
    s.globals->isGameStarted = true;
    ASSERT_TRUE(runUntil([&] { return s.quiz->IsQuestionShown(); }));
    auto& quiz = *s.quiz;
    auto& screen = *s.screen;
    // Two categories make index 1 valid and leave index 5, used further down, outside the list.
    quiz.catListHolderRef.categoryList.resize(2);
    const Question* q = quiz.CurrentQuestion();
    ASSERT_NE(q, nullptr);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    // The order counts here as well. The rename keeps index 1, so a screen that compared only the
    // index would miss it. Outside the list the question's own category name is shown, and a press
    // flag without a given answer reads as a time-out.
    const std::vector<Case> cases = {
        {"the category's name",
         [&] {
             quiz.catIDForCatHolderRef = 1;
             quiz.catListHolderRef.categoryList[1].headerName = "Zoology";
         },
         [&] { return screen.categoryNameText->text() == "Zoology"; }},
        {"a renamed category", [&] { quiz.catListHolderRef.categoryList[1].headerName = "Botany"; },
         [&] { return screen.categoryNameText->text() == "Botany"; }},
        {"a category outside the list", [&] { quiz.catIDForCatHolderRef = 5; },
         [&] { return screen.categoryNameText->text() == q->categoryName.value_or(""); }},
        {"the bonus line", [&] { s.ui->bonusQuestionTextShown = !s.ui->bonusQuestionTextShown; },
         [&] { return screen.bonusQuestionText->activeSelf() == s.ui->bonusQuestionTextShown; }},
        {"the bonus line again", [&] { s.ui->bonusQuestionTextShown = !s.ui->bonusQuestionTextShown; },
         [&] { return screen.bonusQuestionText->activeSelf() == s.ui->bonusQuestionTextShown; }},
        {"a time-out", [&] { quiz.answerBtnPressed = true; },
         [&] { return screen.resultText->text() == "Time is up"; }},
        {"no answer yet", [&] { quiz.answerBtnPressed = false; }, [&] { return screen.resultText->text().empty(); }},
    };
    for (const auto& c : cases) {
        // The screen is refreshed directly and no frame is stepped, so the quiz stage can't move
        // the values between a change and its check.
        for (int i = 0; i < 3; ++i) screen.Refresh();
        c.change();
        screen.Refresh();
        EXPECT_TRUE(c.shown()) << c.what;
    }
}

// A cell taken away is a blank cell from the next frame on, though no value changed.
TEST_F(Screen, ACellTakenAwayGreysItsBack) {
    auto& screen = *s.screen;
    // The cell gets a number first, so the grey seen at the end can come only from the cell's
    // removal and not from an empty text.
    screen.cells[0]->SetLabelText("5");
    app.step(0.02);
    ASSERT_EQ(screen.cellBacks[0]->color(), screen.cellFilled);
    // The panel is not part of the cell's object, so it is still there to be read afterwards.
    app.destroy(screen.cells[0]->object());
    app.step(0.02);
    app.step(0.02);
    EXPECT_EQ(screen.cellBacks[0]->color(), screen.cellBlank);
}

TEST_F(Screen, TheEndBoardShowsOneRowPerPlayerAndMarksTheOwn) {
    s.ui->endSessionShown = true;
    // Two results for a board of four rows: rows 0 and 1 must show and rows 2 and 3 stay hidden.
    // Ana's row is the one expected in the own player's colour.
    s.ui->endBoardRows = {{"Bo", 240}, {"Ana", 120}};
    s.ui->bottomPopupBingoText = "Bo   BINGO";
    app.step(0.02);
    ASSERT_TRUE(s.screen->endBoard->activeSelf());
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(s.screen->endRows[k]->object().activeSelf(), k < 2) << k;
    EXPECT_EQ(s.screen->endNames[0]->text(), "Bo");
    EXPECT_EQ(s.screen->endScores[0]->text(), "240");
    EXPECT_EQ(s.screen->endNames[1]->text(), "Ana");
    EXPECT_EQ(s.screen->endRows[0]->color(), s.screen->rowNormal);
    EXPECT_EQ(s.screen->endRows[1]->color(), s.screen->rowOwn);
    EXPECT_EQ(s.screen->endSummaryText->text(), "BINGO by Bo!");
}

TEST_F(Screen, AStoredQuestionVideoPlaysInTheQuestionScreen) {
    // The sample question video (3 s, 10 fps, 320x180) stored where the content store keeps
    // question videos.
    auto& store = app.createObject("store").add<UpdateAPIManager>();
    // The new component gets a frame to start before its path is read.
    app.step(0.02);
    const std::filesystem::path stored = std::filesystem::path(store.questionVideosPath) / "Dravani/en/7.mp4";
    // copy_file makes no folders and throws if the target's folder is absent, so the folders come
    // first.
    std::filesystem::create_directories(stored.parent_path());
    std::filesystem::copy_file(qb::test::sourceDir() / "samples/content/media/dravani/videos/question.mp4", stored);
    Question q;
    q.id = 7;
    q.question = "Which shape turns in this clip?";
    q.categoryName = "General";
    q.catgryCode = "1";
    q.videoPath = stored.string();
    // The third character picks the right answer: "A circle" has a c there, while the others have
    // s, s and r.
    for (const char* a : {"A circle", "A square", "A star", "A ring"}) q.answers.push_back(Answer{a, a[2] == 'c'});
    Quiz quiz;
    quiz.questionList = {q};
    qb::SetMatchContent(s, quiz, {});
    // Runs after the new content is set and before the question is asked for, so that the selector
    // below is answered from the hand-made quiz.
    s.quiz->SetCatgrySavingDataList();
    QuestionRecvFormat selector;
    // The code 1 matches the question's catgryCode "1", and this quiz has no other question to
    // choose.
    selector.categoryCode = 1;
    s.quiz->ShowQuestion(selector);
    ASSERT_TRUE(s.quiz->IsQuestionShown());
    for (int i = 0; i < 77; ++i) app.step(0.02);  // 1.54 s into the video

    qb::VideoPlayer* player = s.quiz->_quizMediaPlayer->thisMediaPlayer;
    ASSERT_TRUE(player->isPlaying()) << player->error();
    // At 10 fps the frames start at 0.0, 0.1 and so on up to 1.5 s, which makes 16 by 1.54 s. That
    // time lies well between two frame starts, so small rounding errors do not change the count.
    EXPECT_EQ(player->framesShown(), 16);
    EXPECT_TRUE(s.quiz->quizVideoViewer->activeInHierarchy());
    auto* frame = s.quiz->quizVideoViewer->findChild("VideoFrame")->get<qb::Image>();
    ASSERT_TRUE(frame->sprite());
    // The view uses the player's own texture and no copy, so a new video frame shows without a new
    // sprite.
    EXPECT_EQ(frame->sprite()->texture(), player->texture());

    // On the drawn screen the view shows the frame: at its centre the frame's own colour.
    const qb::Texture& shot = app.service<qb::Renderer>().drawFrame();
    const qb::Vec2 c = centre(*s.quiz->quizVideoViewer);
    // Screen positions count up from the bottom and the picture's rows down from the top, so y is
    // turned over: in a picture 1080 high, 700 becomes row 379.
    const qb::Color seen = shot.pixel(static_cast<int>(c.x), shot.height() - 1 - static_cast<int>(c.y));
    // The middle of the 320x180 frame, to match the centre of the view.
    const qb::Color own = player->texture()->pixel(160, 90);
    // The tolerance leaves room for the blending that comes with scaling the frame to the view.
    EXPECT_NEAR(seen.r, own.r, 0.1f);
    EXPECT_NEAR(seen.g, own.g, 0.1f);
    EXPECT_NEAR(seen.b, own.b, 0.1f);
    const auto png = qb::test::binaryDir() / "screenshots/quiz-video.png";
    std::filesystem::create_directories(png.parent_path());
    EXPECT_TRUE(app.service<qb::Renderer>().saveScreenshot(png.string()));
}

TEST_F(Screen, NamesFromOtherPlayersAreShownAsPlainText) {
    // A name full of markup: were it read as rich text, it would show as a bold red "Bo".
    const std::string name = "<color=red><b>Bo</b></color>";
    s.ui->endSessionShown = true;
    s.ui->endBoardRows = {{name, 240}};
    s.ui->botBlockRows = {{name, 240}};
    s.ui->ShowBingo(name, false);
    app.step(0.02);
    for (qb::Label* label : {s.screen->endNames[0], s.screen->topNames[0], s.screen->bingoPopupText,
                             s.screen->bingoAnimationText}) {
        // With rich text off the tags have no effect, and the comparisons below show that they are
        // not cut out either.
        EXPECT_FALSE(label->richText()) << label->object().name();
    }
    EXPECT_EQ(s.screen->endNames[0]->text(), name);
    EXPECT_EQ(s.screen->bingoPopupText->text(), name + "   BINGO");
}

// Pictures of the screen's moving parts, written where $QB_PICTURES_DIR says (else into a
// temporary folder): a find window with the multiplier text rising from the tapped cell, the
// score pop, a blinking column and another player's bingo line.
TEST_F(Screen, MovingPartsArePictured) {
    qb::test::TempDir temp;
    const char* env = std::getenv("QB_PICTURES_DIR");
    const std::filesystem::path dir = env && *env ? std::filesystem::path(env) : temp.path();
    std::filesystem::create_directories(dir);
    // Refreshes the screen before drawing, so that values set since the last frame are in the
    // picture, then checks that a file of plausible size was written.
    auto picture = [&](const char* name) {
        qb::App::Scope scope(app);
        s.screen->Refresh();
        const auto path = (dir / name).string();
        EXPECT_TRUE(app.service<qb::Renderer>().saveScreenshot(path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
    };

    s.globals->isGameStarted = true;
    ASSERT_TRUE(runUntil([&] { return s.game->allowSelectNumberOnTicket && s.ui->generatedNumberShown; }));
    NumBtn* drawn = nullptr;
    for (NumBtn* btn : s.ui->numBtnsList)
        if (btn->LabelText() == s.ui->generatedNumber) drawn = btn;
    ASSERT_NE(drawn, nullptr);
    app.run(0.5, 0.02);
    click(drawn->object());
    app.run(0.6, 0.02);
    // Without this check the picture could be taken after the text had gone and nobody would
    // notice.
    ASSERT_TRUE(s.ui->fastPressMultiplierTextShown);
    picture("find-window.png");

    // The multiplier is set before the score is added, and the pop is shown after it, when
    // PrevScore and TotalScore hold the values before and after.
    s.score->SetFastPressMultiplier(1.8f);
    s.score->AddCorrectAnswerScore(true, true);
    s.ui->ShowAddedScoreText(s.score->PrevScore(), s.score->TotalScore().value());
    // A short run catches the pop while it is still moving.
    app.run(0.3, 0.02);
    picture("score-pop.png");

    // The list numbered 3 and the column index 2 below mean the same column, as the index counts
    // from 0. Cells without a number are left uncollected.
    for (qb::SceneObject* cell : s.ui->cellsColumnTList_3)
        if (auto* btn = cell->get<NumBtn>(); btn && !btn->LabelText().empty()) btn->SetAsCollected(true);
    s.ui->BlinkColumn(2, 0.3f, 3);
    app.run(0.45, 0.02);
    picture("column-blink.png");

    s.ui->ShowBingo(std::string("Bo"), false);
    app.run(0.5, 0.02);
    // The line must still be up after the half second, or the last picture would miss it.
    EXPECT_TRUE(s.screen->bingoPopup->activeSelf());
    EXPECT_EQ(s.screen->bingoPopupText->text(), "Bo   BINGO");
    picture("bingo-popup.png");
}

}  // namespace
