/*
 * Runs the countdown as a per-frame routine that tests the shared remaingTime before taking off
 * the frame's time.
 */
#include "lobby/Timer.h"

#include <string>

#include "platform/runtime/App.h"
#include "platform/ui/Label.h"

Timer* Timer::Instance() { return qb::instanceOf<Timer>(); }

void Timer::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsKeep); }

void Timer::onStart() {
    if (startTimerAtBeginning) StartTimer(_countdownTime);
}

void Timer::StartTimer(int seconds) { startRoutine(countdown(seconds)); }

void Timer::StopTimer() { stopAllRoutines(); }

qb::Routine Timer::countdown(int seconds) {
    double elapsed = 0;
    for (;;) {
        if (remaingTime <= 0) {
            // Ends this and every other countdown of the component; the finish is raised once.
            remaingTime = 1;
            stopAllRoutines();
            // Raised after the stop, so a countdown started by a handler is not stopped with the
            // old ones.
            timerFinished.raise();
            co_return;
        }
        elapsed += app().deltaTime();
        remaingTime = static_cast<float>(seconds - elapsed);
        // The cast drops the fraction: 90 seconds with 0.5 elapsed shows 89.
        if (timerText) timerText->setText(std::to_string(static_cast<int>(seconds - elapsed)));
        co_await qb::nextFrame();
    }
}
