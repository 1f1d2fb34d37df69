#pragma once
// The looks of the match screen and of the question screen. The match's managers keep what
// they show as plain values (GameUIMngr's texts and flags, ScoreCtrl's total, the question
// timer's time); this component puts those values on the canvas every frame. The quiz stage
// fills its own question screen (texts, pictures, buttons). It decides nothing: every rule stays
// with the managers.
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

class GameMngr;
class GameUIMngr;
class Globals;
class NumBtn;
class QuizLoader;
class QuizMngr;
class ScoreCtrl;

namespace qb {

class Button;
class Image;
class Label;
class SceneObject;

class MatchScreen : public Component {
public:
    // The managers whose values are shown (scene references).
    GameMngr* game = nullptr;
    GameUIMngr* ui = nullptr;
    QuizMngr* quiz = nullptr;
    ScoreCtrl* score = nullptr;
    Globals* globals = nullptr;
    QuizLoader* loader = nullptr;

    // Header.
    Label* userNameText = nullptr;
    Label* roundsText = nullptr;
    Label* scoreText = nullptr;
    Label* playersText = nullptr;
    // The robot head's number and the window timer.
    Label* generatedNumberText = nullptr;
    SceneObject* waitTimer = nullptr;
    Image* waitTimerFill = nullptr;
    Label* waitTimerText = nullptr;
    // The ticket: one backing panel per cell (child order of "Numbers"), one line per column.
    std::vector<NumBtn*> cells;
    std::vector<Image*> cellBacks;
    std::vector<SceneObject*> columnLines;
    // The bottom block and the other players' bingo line.
    SceneObject* botBlock = nullptr;
    std::vector<Label*> topNames;
    std::vector<Label*> topScores;
    SceneObject* bingoPopup = nullptr;
    Label* multiplierText = nullptr;
    Label* bingoPopupText = nullptr;
    // Panels over the ticket.
    SceneObject* rulesPanel = nullptr;
    Label* categoryNameText = nullptr;
    SceneObject* bonusQuestionText = nullptr;
    Image* questionTimerFill = nullptr;
    std::vector<Button*> answerButtons;  // the quiz stage's buttons "0" to "3"
    Label* resultText = nullptr;
    SceneObject* starSheet = nullptr;
    SceneObject* bingoAnimation = nullptr;
    Label* bingoAnimationText = nullptr;
    // The end board: rows 0 to 3, each with a name and a score label.
    SceneObject* endBoard = nullptr;
    std::vector<Image*> endRows;
    std::vector<Label*> endNames;
    std::vector<Label*> endScores;
    Label* endSummaryText = nullptr;

    // Colours of the looks.
    Color answerNormal = Color::rgba8(232, 238, 255);
    Color answerRight = Color::rgba8(88, 196, 120);
    Color answerWrong = Color::rgba8(228, 96, 96);
    Color cellFilled = Color::rgba8(250, 250, 246);
    Color cellBlank = Color::rgba8(150, 160, 190);
    Color rowNormal = Color::rgba8(46, 58, 104);
    Color rowOwn = Color::rgba8(74, 112, 204);

    // Puts the managers' current values on the canvas (every frame; also before a picture is
    // taken between frames).
    void Refresh();

protected:
    void onFrame() override { Refresh(); }

private:
    void refreshHeader();
    void refreshHead();
    void refreshTicket();
    void refreshBoards();
    void refreshQuestion();
    void refreshEnd();

    bool timerWasShown_ = false;
    double timerShownAt_ = 0;
};

}  // namespace qb
