/*
 * Turns pointer events into one-shot flags: a press drops an unread release, and a release drops
 * an unread press.
 */
#include "match/ButtonState.h"

bool ButtonState::isDown() {
    const bool was = _isDown;
    _isDown = false;
    return was;
}

bool ButtonState::isUp() {
    const bool was = _isUp;
    _isUp = false;
    return was;
}

void ButtonState::OnPointerDown() {
    _isUp = false;
    _isPressed = true;
    _isDown = true;
}

void ButtonState::OnPointerUp() {
    _isUp = true;
    _isPressed = false;
    _isDown = false;
}
