/*
 * Counts a question's time down by passing one flag between onFrame and a waiting routine. onFrame
 * sets stopQuestionTimer and starts a step; the step clears the flag after its wait if time is
 * left, or reports the time-up to QuizMngr. Halting the countdown takes both the flag and
 * StopQuestionTimerNow, since between two steps there is no routine to stop.
 */
#include "match/QuestionTimer.h"

#include <cmath>
#include <cstdio>

#include "match/QuizMngr.h"
#include "platform/ui/Label.h"

std::string QuestionTimer::Format(float secondsLeft) {
    const double left = std::max(0.0, static_cast<double>(secondsLeft));
    const long long minutes = static_cast<long long>(std::floor(left / 60));
    // Fractions are cut off, not rounded: 125.9 seconds give 02:05, and a negative time gives
    // 00:00.
    const long long seconds = static_cast<long long>(std::floor(std::fmod(left, 60.0)));
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, seconds);
    return text;
}

void QuestionTimer::Reset_Start_QuestionTimer() {
    // A step still waiting would go on counting beside the new chain.
    StopQuestionTimerNow();
    stopQuestionTimer = false;
    questionTimeLeft = totalQuestionTime;
    UpdateQuestionTimer();
}

void QuestionTimer::StopQuestionTimerNow() {
    if (step_) stopRoutine(step_);
    step_ = {};
}

void QuestionTimer::UpdateQuestionTimer() {
    if (questionTimerText) questionTimerText->setText(Format(questionTimeLeft));
}

void QuestionTimer::onFrame() {
    if (questionTimeLeft > 0 && !stopQuestionTimer) {
        stopQuestionTimer = true;
        step_ = startRoutine(WaitQuestionTimeToExpire());
    }
}

qb::Routine QuestionTimer::WaitQuestionTimeToExpire() {
    // The second is taken off before the wait, so 0 stays on the label for a full second before
    // the time-up.
    questionTimeLeft -= 1;
    UpdateQuestionTimer();
    co_await qb::waitSeconds(1);
    // Emptied first, because QuestionTimeUp calls StopQuestionTimerNow, which would otherwise stop
    // the very routine it is called from.
    step_ = {};
    if (questionTimeLeft > 0) {
        stopQuestionTimer = false;
    } else if (auto* quiz = QuizMngr::Instance()) {
        quiz->QuestionTimeUp();
    }
}
