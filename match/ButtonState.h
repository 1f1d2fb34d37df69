#pragma once
// Gives any UI element a pressed / down / up state that code can poll: isDown and isUp are
// true once after their event (reading clears them). Nothing here fails.
#include "platform/runtime/Component.h"
#include "platform/ui/PointerHandlers.h"

class ButtonState : public qb::Component, public qb::PointerDownHandler, public qb::PointerUpHandler {
public:
    bool isPressed() const { return _isPressed; }
    bool isDown();
    bool isUp();

    void OnPointerDown();
    void OnPointerUp();

    void onPointerDown(qb::PointerEvent&) override { OnPointerDown(); }
    void onPointerUp(qb::PointerEvent&) override { OnPointerUp(); }

private:
    bool _isPressed = false;
    bool _isDown = false;
    bool _isUp = false;
};
