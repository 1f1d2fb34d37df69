#pragma once
// Translates SDL events into an App's Input: mouse buttons and motion (y flipped so it grows
// upwards), the wheel, touches (the first finger acts as the primary pointer; mouse events that
// SDL synthesises from touches are dropped so nothing arrives twice), keys and typed text.
// Window size changes update the App's screen.
#include <SDL_events.h>

#include "platform/ui/Input.h"

namespace qb {

class App;

class WindowInput {
public:
    explicit WindowInput(App& app);
    void handle(const SDL_Event& e);
    static Key keyOf(SDL_Keycode k);

private:
    App& app_;
    SDL_FingerID primaryFinger_ = -1;
    bool fingerDown_ = false;
};

}  // namespace qb
