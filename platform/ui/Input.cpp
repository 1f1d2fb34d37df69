/*
 * Turns events queued between frames into key, button, text and pointer state for one frame. The
 * queueing methods only append; beginFrame, hooked to the input phase, moves the queue into frame_
 * and replays it in order. Held state and the pointer position carry over between frames, while
 * the down, up and text state starts empty each time. A query therefore sees a queued event only
 * after the next beginFrame.
 */
#include "platform/ui/Input.h"

#include "platform/runtime/App.h"

namespace qb {

Input::Input(App& app) {
    // The hook captures this, so the Input must stay at its address for as long as the app can run
    // the hook.
    app.addHook(Phase::Input, [this] { beginFrame(); });
}

void Input::pressKey(Key k) { queue_.push_back({InputEvent::Type::KeyDown, k}); }
void Input::releaseKey(Key k) { queue_.push_back({InputEvent::Type::KeyUp, k}); }
void Input::typeText(std::string utf8) {
    InputEvent e{InputEvent::Type::Text};
    e.text = std::move(utf8);
    queue_.push_back(std::move(e));
}
void Input::movePointer(Vec2 p) {
    InputEvent e{InputEvent::Type::PointerMove};
    e.position = p;
    queue_.push_back(e);
}
void Input::pointerDown(Vec2 p, int button) {
    InputEvent e{InputEvent::Type::PointerDown};
    e.position = p;
    e.button = button;
    queue_.push_back(e);
}
void Input::pointerUp(Vec2 p, int button) {
    InputEvent e{InputEvent::Type::PointerUp};
    e.position = p;
    e.button = button;
    queue_.push_back(e);
}
void Input::scrollWheel(Vec2 steps, Vec2 p) {
    InputEvent e{InputEvent::Type::Scroll};
    e.scroll = steps;
    e.position = p;
    queue_.push_back(e);
}

bool Input::keyDown(Key k) const { return down_[idx(k)]; }
bool Input::key(Key k) const { return held_[idx(k)]; }
bool Input::keyUp(Key k) const { return up_[idx(k)]; }
// Button numbers outside 0..2 read as false rather than index past the array.
bool Input::pointerHeld(int b) const { return b >= 0 && b < 3 && pHeld_[static_cast<std::size_t>(b)]; }
bool Input::pointerWentDown(int b) const { return b >= 0 && b < 3 && pDown_[static_cast<std::size_t>(b)]; }
bool Input::pointerWentUp(int b) const { return b >= 0 && b < 3 && pUp_[static_cast<std::size_t>(b)]; }

void Input::beginFrame() {
    down_.fill(false);
    up_.fill(false);
    pDown_.fill(false);
    pUp_.fill(false);
    text_.clear();
    frame_ = std::move(queue_);
    queue_.clear();
    for (auto& e : frame_) {
        // Read before the event itself is applied: a LeftShift press alone carries shift = false,
        // and the key pressed after it carries true.
        e.shift = held_[idx(Key::LeftShift)] || held_[idx(Key::RightShift)];
        // A negative button wraps to a huge value, so the b < 3 tests below reject it too.
        std::size_t b = static_cast<std::size_t>(e.button);
        switch (e.type) {
            case InputEvent::Type::KeyDown:
                if (!held_[idx(e.key)]) down_[idx(e.key)] = true;  // key repeat is no new press
                held_[idx(e.key)] = true;
                break;
            case InputEvent::Type::KeyUp:
                // A press and release queued in the same frame leave both down_ and up_ true and
                // held_ false.
                if (held_[idx(e.key)]) up_[idx(e.key)] = true;
                held_[idx(e.key)] = false;
                break;
            case InputEvent::Type::Text: text_ += e.text; break;
            case InputEvent::Type::PointerMove: pointer_ = e.position; break;
            case InputEvent::Type::PointerDown:
                pointer_ = e.position;
                if (b < 3) {
                    pDown_[b] = true;
                    pHeld_[b] = true;
                }
                break;
            case InputEvent::Type::PointerUp:
                pointer_ = e.position;
                if (b < 3) {
                    pUp_[b] = true;
                    pHeld_[b] = false;
                }
                break;
            case InputEvent::Type::Scroll: break;
        }
    }
}

}  // namespace qb
