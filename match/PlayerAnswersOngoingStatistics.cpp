/*
 * Turns the quiz stage's answers into streak states for listeners. From start on, each answer
 * event reaches OnAddAnswerState, which updates two counters and sends a state and a count through
 * ChangeAnswersState. An answer raises one counter and clears the other, so after it only one of
 * them is above zero.
 */
#include "match/PlayerAnswersOngoingStatistics.h"

#include <typeindex>

#include "match/QuizMngr.h"
#include "platform/runtime/App.h"

PlayerAnswersOngoingStatistics* PlayerAnswersOngoingStatistics::Instance() {
    return qb::instanceOf<PlayerAnswersOngoingStatistics>();
}

void PlayerAnswersOngoingStatistics::onWake() { qb::claimInstance(*this, qb::InstancePolicy::NewestWins); }

void PlayerAnswersOngoingStatistics::onStart() {
    tieToLife(QuizMngr::OnSetAnswerState.in(app()).add([this](bool isCorrect) { OnAddAnswerState(isCorrect); }));
}

void PlayerAnswersOngoingStatistics::AddCorrectAnswer() {
    const int c = ongoingCorrectAnswers;
    ongoingCorrectAnswers = c + 1;
    AnswersStatOngoingStates state = AnswersStatOngoingStates::CORRECT;
    int count = 1;
    if (c == 0) {
        // The wrong streak is cleared only at the end of the method, so the first correct answer
        // can still see it. After two or more wrong answers a draw of 50 to 100 gives the special
        // state, and 1 to 49 leaves CORRECT.
        if (ongoingWrongAnswers >= 2) {
            const int r = drawPercent ? drawPercent() : app().random().range(1, 101);
            if (r >= 50) state = AnswersStatOngoingStates::CORRECT_AFTER_SEVERAL_WRONG;
        }
    } else if (c == 1) {
        state = AnswersStatOngoingStates::SCORRED_OK;
        count = 2;
    } else {
        state = AnswersStatOngoingStates::SCORRED_PERFECT;
        count = c + 1;
    }
    ChangeAnswersState(state, count);
    ongoingWrongAnswers = 0;
}

void PlayerAnswersOngoingStatistics::AddWrongAnswer() {
    ongoingCorrectAnswers = 0;
    const int w = ++ongoingWrongAnswers;
    // Wrong answers one and two in a row give WRONG, and the third, with w = 3, is the first to
    // give SCORRED_BADLY.
    ChangeAnswersState(w > 2 ? AnswersStatOngoingStates::SCORRED_BADLY : AnswersStatOngoingStates::WRONG, w);
}

void PlayerAnswersOngoingStatistics::OnAddAnswerState(bool isCorrect) {
    if (isCorrect) AddCorrectAnswer();
    else AddWrongAnswer();
}

void PlayerAnswersOngoingStatistics::ChangeAnswersState(AnswersStatOngoingStates state, int count) {
    auto& handlers = onAnswerStateChanged.in(app());
    if (handlers.count() > 0) handlers.raise(state, count);
}
