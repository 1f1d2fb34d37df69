#pragma once
// One client's match scene for the tests and the benchmark: the game's match scene with a
// signed-up user, a question set with its category pictures, and a scripted player that answers
// and taps as told.
#include <functional>
#include <optional>
#include <string>

#include "app/MatchScene.h"
#include "content/Quiz.h"
#include "content/QuizLoader.h"
#include "lobby/ServerManager.h"
#include "lobby/VoiceSessionManager.h"
#include "match/GameMngr.h"
#include "match/GameUIMngr.h"
#include "match/Globals.h"
#include "match/NumBtn.h"
#include "match/QuizMngr.h"
#include "match/RobotAnimCallback.h"
#include "match/SFXManager.h"
#include "match/ScoreCtrl.h"
#include "platform/runtime/App.h"

namespace matchtest {

// Every answer of category code c: answer 0 is the correct one.
Quiz SampleQuiz(int categories = 4, int perCategory = 5);

struct SceneOptions {
    std::string userName = "Ana";
    std::string email = "ana@example.org";
    std::string nickName;        // empty: userName + "_" + a made-up id
    int viewId = 2;              // the match loop's networked view; 0: no view
    int roundLimit = 28;
    int categories = 4;          // 0: no category pictures
    float questionTime = 20;
    float rollSeconds = 2;
    bool withVoice = true;
    // The match's managers and canvas wait inactive until the match is loaded (Load below),
    // as in the game's scene.
    bool startInactive = false;
    // The screen's looks (canvas, panels, MatchScreen). Off: the simulations play thousands of
    // frames and need no layout pass; the match's own objects are the same either way.
    bool looks = false;
};

// The game's match scene (app/MatchScene), with the user and the question set above.
using MatchScene = qb::MatchSceneParts;

// Builds the scene now, in the App's current scene.
MatchScene BuildMatchScene(qb::App& app, const SceneOptions& options);
// Registers the match as the App's scene (so that a reload builds it again) and loads it.
// `onBuilt` sees every build, the first and each reload.
void AddMatchScene(qb::App& app, SceneOptions options, std::function<void(const MatchScene&)> onBuilt = {});
// The scene's parts as the App holds them now.
MatchScene CurrentScene(qb::App& app);
// What the master's load message does on a client: shows the match's managers and canvas and
// sets the start flag.
void Load(qb::App& app);

// Answers every question that is shown, after `answerDelay` seconds: correct, wrong or not at all
// (the time-out). Taps the drawn number's cell `tapDelay` seconds after the head stops, when told.
class ScriptedPlayer : public qb::Component {
public:
    enum class Reply { Correct, Wrong, None };
    std::function<Reply(const Question&)> policy = [](const Question&) { return Reply::Correct; };
    double answerDelay = 3;
    bool tapCells = true;
    double tapDelay = 0.5;

    int questionsSeen = 0;
    int tapsMade = 0;

protected:
    void onFrame() override;

private:
    bool wasShown_ = false;
    double shownAt_ = 0;
    bool answered_ = false;
    bool windowWasOpen_ = false;
    double windowOpenedAt_ = 0;
    bool tapped_ = false;
};

}  // namespace matchtest
