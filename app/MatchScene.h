#pragma once
// The match's part of the game scene: the match screen (canvas, ticket of 28 cells in four
// columns of seven, robot head, window timer, question screen, boards), the match managers and
// their scene values. The game builds it inside the main scene; the tests and the benchmark build
// it alone, with their own knobs.
#include <memory>
#include <vector>

#include "content/Quiz.h"
#include "content/QuizLoader.h"
#include "platform/runtime/App.h"

class GameMngr;
class GameUIMngr;
class Globals;
class NumBtn;
class QuestionTimer;
class QuizMngr;
class RobotAnimCallback;
class ScoreCtrl;
class ServerManager;

namespace qb {

class MatchScreen;

struct MatchSceneOptions {
    int viewId = 2;           // the match loop's networked view; 0: none (a match without a room)
    int roundLimit = 28;      // GameMngr.maxNumOfNewRanNumGenerations
    float questionTime = 20;  // QuestionTimer.totalQuestionTime
    float rollSeconds = 2;    // length of the robot head's roll clip
    bool withVoice = true;    // a VoiceSessionManager unless one lives already
    // The progress keeper on the managers, for a match without the lobby (the game's scene has
    // it with the lobby, where it works before the match loads).
    bool withServerManager = true;
    // The match's managers and canvas wait inactive until the match is loaded (LoadMatch).
    bool startInactive = true;
    // The screen's looks: the canvas component, the panels, labels and pictures of the match
    // and question screens, and the MatchScreen that fills them. Without them the match's own
    // objects are all there (cells, head, managers) and play the same; only nothing is laid
    // out, drawn or hit by a pointer, which saves the per-frame layout pass in long
    // simulations.
    bool looks = true;
};

struct MatchSceneParts {
    GameMngr* game = nullptr;
    GameUIMngr* ui = nullptr;
    QuizMngr* quiz = nullptr;
    ScoreCtrl* score = nullptr;
    QuestionTimer* timer = nullptr;
    Globals* globals = nullptr;
    QuizLoader* loader = nullptr;
    ServerManager* server = nullptr;
    RobotAnimCallback* head = nullptr;
    MatchScreen* screen = nullptr;  // null without the looks
    std::vector<NumBtn*> cells;     // the ticket's cells in child order (column after column)
};

// Builds the match's objects in the App's current scene.
MatchSceneParts BuildMatchScene(App& app, const MatchSceneOptions& options);

// The match's parts as the App holds them now, inactive ones included (null where missing).
MatchSceneParts FindMatchScene(App& app);

// The questions and categories of the selected campaign, as the question loader hands them to
// the match: the loader holds them and builds the quiz stage's categories and indexes 0 to n-1.
void SetMatchContent(const MatchSceneParts& parts, Quiz quiz, std::vector<ScanTexture> categories);

// What the master's "LoadGameData" does on a client: shows the match's managers and canvas and
// sets the start flag. The lobby calls it once it is built; until then the demo and the tests do.
void LoadMatch(App& app);

}  // namespace qb
