#pragma once
// The local player's answer streak: counts correct and wrong answers in a row and raises
// `onAnswerStateChanged` once per answer with the state that chooses a spoken comment.
#include <functional>

#include "match/AnswersStatOngoingStates.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"

class PlayerAnswersOngoingStatistics : public qb::Component {
public:
    // The newest woken copy of this App (none before the first wakes).
    static PlayerAnswersOngoingStatistics* Instance();

    int ongoingCorrectAnswers = 0;  // correct answers in a row, 0 after a wrong one
    int ongoingWrongAnswers = 0;    // wrong answers in a row, 0 after a correct one

    // (newState, numAnswersInRow), raised once per answer.
    static inline qb::StaticEvent<struct AnswerStateChangedTag, AnswersStatOngoingStates, int> onAnswerStateChanged;

    // The draw from 1 to 100 that decides whether a correct answer after several wrong ones gets
    // its own comment; empty: the App's generator. Tests put a fixed value here.
    std::function<int()> drawPercent;

    void AddCorrectAnswer();
    void AddWrongAnswer();
    // The handler of the quiz stage's answer event: true counts a correct answer, false a wrong one.
    void OnAddAnswerState(bool isCorrect);
    // Raises onAnswerStateChanged when it has handlers.
    void ChangeAnswersState(AnswersStatOngoingStates state, int count);

protected:
    void onWake() override;
    // Follows the quiz stage's answer event from start until destroyed.
    void onStart() override;
};
