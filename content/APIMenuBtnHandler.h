#pragma once
// The hidden way into the update menu: an element that counts quick taps and runs its action
// when enough arrive, each soon enough after the one before (as seen at frame times).
//
// Errors: none.
#include <functional>

#include "platform/runtime/Component.h"
#include "platform/ui/PointerHandlers.h"

class APIMenuBtnHandler : public qb::Component, public qb::PointerClickHandler {
public:
    int targetClicks = 5;
    int clickCount = 0;
    double tapSpeed = 0.2;  // the largest gap between two taps that keeps the count
    double lastTapTime = -10;
    bool pressed = false;
    std::function<void()> onTapClick;

    void onPointerClick(qb::PointerEvent& e) override;
    void CheckAPIMenuButton();

protected:
    void onFrame() override { CheckAPIMenuButton(); }
};
