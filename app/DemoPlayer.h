#pragma once
// The demo's driver: it plays for one peer as a person would, through the screen. When the
// drawn number's find window opens it taps the number's cell (a pointer click at the cell's
// place on the screen) after a reaction time, or misses the window; when a question shows it
// taps an answer button after a thinking time, the right one with its own chance, or lets the
// time run out. Every choice comes from its own seeded generator, never the App's, so the
// match draws the same with or without it. Nothing in the game answers by itself.
#include <cstdint>
#include <map>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Random.h"

class GameMngr;
class GameUIMngr;
class QuizMngr;

namespace qb {

class MatchScreen;

class DemoPlayer : public Component {
public:
    struct Skill {
        float tapChance = 0.85f;                          // taps the drawn number within the window
        float rightChance = 0.75f;                        // answers right (else wrong), when answering
        float silentChance = 0.05f;                       // lets the question time run out
        double tapDelayMin = 0.4, tapDelayMax = 4.0;      // seconds after the window opens
        double answerDelayMin = 1.5, answerDelayMax = 9;  // seconds after the question shows
    };
    enum class Answer { None, Right, Wrong };
    struct Round {
        bool tapped = false;  // the match counted the tap
        Answer answer = Answer::None;
    };

    void Setup(std::uint64_t seed, Skill skill);
    const Skill& skill() const { return skill_; }

    // What this player did, by the round counter of its own match loop.
    std::map<int, Round> rounds;
    int clicks = 0;        // pointer clicks made
    int clicksMissed = 0;  // clicks that did not land on what they aimed at

protected:
    void onStart() override;
    void onFrame() override;

private:
    void clickAt(const SceneObject& target);
    void watchWindow(double now, const GameMngr& game, const GameUIMngr& ui);
    void watchQuestion(double now, const GameMngr& game, QuizMngr& quiz);

    MatchScreen* screen_ = nullptr;

    Random random_{std::uint64_t{1}};
    Skill skill_;
    // The find window.
    bool windowWasOpen_ = false;
    bool tapPlanned_ = false;
    double tapAt_ = 0;
    bool tapClicked_ = false;
    std::int64_t tapFrame_ = -1;
    // The question.
    bool questionWasShown_ = false;
    int questionId_ = -1;
    bool answerPlanned_ = false;
    double answerAt_ = 0;
    bool wantsRight_ = false;
    int clickedAnswer_ = -1;
    std::int64_t answerFrame_ = -1;
    int questionRound_ = 0;
};

}  // namespace qb
