#pragma once
// The answer time of one question, counted down in whole-second steps and shown as "mm:ss".
// One step at a time: a step starts on the frame after the previous one ended, and a reset
// while a step waits drops that step, so two steps never count down together. The time-up
// comes from the end of a step's wait, once per reset. Nothing here logs or fails.
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class Label;
}

class QuestionTimer : public qb::Component {
public:
    float questionTimeLeft = 20;             // seconds left
    qb::Ref<qb::Label> questionTimerText;  // scene: the label that shows the time
    bool stopQuestionTimer = true;           // true while a step runs or while stopped
    float totalQuestionTime = 20;            // scene: a question's answer time, whole seconds

    void Reset_Start_QuestionTimer();
    void StopQuestionTimerNow();
    void UpdateQuestionTimer();
    // "mm:ss" of a number of seconds (each at least two digits).
    static std::string Format(float secondsLeft);

protected:
    void onFrame() override;

private:
    qb::Routine WaitQuestionTimeToExpire();
    qb::RoutineHandle step_;
};
