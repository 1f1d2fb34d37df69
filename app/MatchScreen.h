#pragma once
// The looks of the match screen and of the question screen. The match's managers keep what
// they show as plain values (GameUIMngr's texts and flags, ScoreCtrl's total, the question
// timer's time); this component looks at those values every frame and puts on the canvas
// those that changed. The quiz stage fills its own question screen (texts, pictures, buttons).
// It decides nothing: every rule stays with the managers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/PlayerPosData.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"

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
    qb::Ref<GameMngr> game;
    qb::Ref<GameUIMngr> ui;
    qb::Ref<QuizMngr> quiz;
    qb::Ref<ScoreCtrl> score;
    qb::Ref<Globals> globals;
    qb::Ref<QuizLoader> loader;

    // Header.
    qb::Ref<Label> userNameText;
    qb::Ref<Label> roundsText;
    qb::Ref<Label> scoreText;
    qb::Ref<Label> playersText;
    // The robot head's number and the window timer.
    qb::Ref<Label> generatedNumberText;
    qb::Ref<SceneObject> waitTimer;
    qb::Ref<Image> waitTimerFill;
    qb::Ref<Label> waitTimerText;
    // The ticket: one backing panel per cell (child order of "Numbers"), one line per column.
    std::vector<qb::Ref<NumBtn>> cells;
    std::vector<qb::Ref<Image>> cellBacks;
    std::vector<qb::Ref<SceneObject>> columnLines;
    // The bottom block and the other players' bingo line.
    qb::Ref<SceneObject> botBlock;
    std::vector<qb::Ref<Label>> topNames;
    std::vector<qb::Ref<Label>> topScores;
    qb::Ref<SceneObject> bingoPopup;
    qb::Ref<Label> multiplierText;
    qb::Ref<Label> bingoPopupText;
    // Panels over the ticket.
    qb::Ref<SceneObject> rulesPanel;
    qb::Ref<Label> categoryNameText;
    qb::Ref<SceneObject> bonusQuestionText;
    qb::Ref<Image> questionTimerFill;
    std::vector<qb::Ref<Button>> answerButtons;  // the quiz stage's buttons "0" to "3"
    qb::Ref<Label> resultText;
    qb::Ref<SceneObject> starSheet;
    qb::Ref<SceneObject> bingoAnimation;
    qb::Ref<Label> bingoAnimationText;
    // The end board: rows 0 to 3, each with a name and a score label.
    qb::Ref<SceneObject> endBoard;
    std::vector<qb::Ref<Image>> endRows;
    std::vector<qb::Ref<Label>> endNames;
    std::vector<qb::Ref<Label>> endScores;
    qb::Ref<Label> endSummaryText;

    // Colours of the looks.
    Color answerNormal = Color::rgba8(232, 238, 255);
    Color answerRight = Color::rgba8(88, 196, 120);
    Color answerWrong = Color::rgba8(228, 96, 96);
    Color cellFilled = Color::rgba8(250, 250, 246);
    Color cellBlank = Color::rgba8(150, 160, 190);
    Color rowNormal = Color::rgba8(46, 58, 104);
    Color rowOwn = Color::rgba8(74, 112, 204);

    // Puts the managers' current values on the canvas (every frame; also before a picture is
    // taken between frames). A part of the screen whose values, looks and widgets are as they
    // were at its last refresh is passed over: only this screen writes its widgets.
    void Refresh();

protected:
    void onFrame() override { Refresh(); }

private:
    // Each part writes its widgets only when what it shows changed or the tree moved.
    void refreshHeader(bool treeMoved);
    void refreshHead(bool treeMoved);
    void refreshTicket(bool treeMoved);
    void refreshBoards(bool treeMoved);
    void refreshQuestion(bool treeMoved);
    void refreshEnd(bool treeMoved);

    // The managers as the references gave them at the structure version liveAt_.
    GameMngr* game_ = nullptr;
    GameUIMngr* ui_ = nullptr;
    QuizMngr* quiz_ = nullptr;
    Globals* globals_ = nullptr;
    bool headRolling_ = false;  // the head's animator is enabled
    std::uint64_t liveAt_ = 0;
    bool liveOnce_ = false;

    std::vector<std::optional<Color>> cellBackShown_;  // per backing panel: the colour given it
    bool timerWasShown_ = false;
    double timerShownAt_ = 0;

    // What each part showed at its last refresh.
    std::uint64_t sceneShown_ = 0;  // the App's scene version: widgets come and go with it
    bool shownOnce_ = false;
    struct HeaderShown {
        std::string userName, rounds, score;
        std::size_t players = 0;
        bool rules = false;
    } header_;
    struct HeadShown {
        bool rolling = false, numberShown = false;
        std::string number;
        int secondsLeft = -1;  // -1 while the window timer is hidden
    } head_;
    struct TicketShown {
        std::uint64_t labels = 0;
        std::vector<int> blinked;
        Color filled, blank;
        std::size_t cells = 0, backs = 0, lines = 0;
    } ticket_;
    struct BoardsShown {
        std::string multiplier, popupText;
        std::vector<PlayerPosData> rows;
        bool popup = false;
    } boards_;
    struct QuestionShown {
        std::string category, result;
        bool bonus = false;
    } question_;
    struct EndShown {
        bool star = false, bingo = false, board = false, isBingo = false;
        std::string userName, own, popupText, rounds;
        std::vector<PlayerPosData> rows;
        Color rowOwn, rowNormal;
    } end_;
};

}  // namespace qb
