#pragma once
// The room's wait countdown on one device: counts down once a frame, shows the whole seconds
// left, and raises timerFinished on the frame after the time has run out. Several countdowns
// may run at once (a join restarts everybody's): they share remaingTime and the label, and the
// first to reach zero ends them all with one finish.
//
// Error policy: none; a missing label only shows nothing.
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Ref.h"

namespace qb {
class Label;
}

class Timer : public qb::Component {
public:
    static Timer* Instance();

    qb::Ref<qb::Label> timerText;
    int _countdownTime = 90;
    bool startTimerAtBeginning = false;
    // Seconds left of the running countdown; 1 while idle after a finish (and before any start).
    float remaingTime = 1;

    static inline qb::StaticEvent<struct TimerFinishedTag> timerFinished;

    void StartTimer(int seconds);
    // Stops every countdown; remaingTime and the label keep their values.
    void StopTimer();

protected:
    void onWake() override;
    void onStart() override;

private:
    qb::Routine countdown(int seconds);
};
