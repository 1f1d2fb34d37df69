/*
 * A click only sets a flag, and the next check counts it as one tap, so several clicks between two
 * checks count once.
 */
#include "content/APIMenuBtnHandler.h"

#include "platform/runtime/App.h"

void APIMenuBtnHandler::onPointerClick(qb::PointerEvent&) { pressed = true; }

void APIMenuBtnHandler::CheckAPIMenuButton() {
    const double now = app().time();
    if (pressed) {
        pressed = false;
        lastTapTime = now;
        if (++clickCount >= targetClicks) {
            clickCount = 0;
            if (onTapClick) onTapClick();
        }
    }
    if (now - lastTapTime > tapSpeed) clickCount = 0;
}
