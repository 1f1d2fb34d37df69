/*
 * Turns SDL events into calls on the App's Input, and window events into screen size and focus
 * changes. Mouse and touch drive the same pointer: the mouse directly, touch through one finger at
 * a time, remembered between calls in fingerDown_ and primaryFinger_. Positions are flipped on the
 * way, since SDL measures y down from the top and Input is given it up from the bottom.
 */
#include "platform/render/WindowInput.h"

#include <SDL.h>

#include "platform/runtime/App.h"

namespace qb {

WindowInput::WindowInput(App& app) : app_(app) {}

// Letters, digits and function keys map by their distance from the first of their range, so Key
// must keep each range consecutive and in SDL's order: SDLK_c is 2 past SDLK_a and gives Key::A +
// 2. Keys not listed give Unknown, which handle() drops.
Key WindowInput::keyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_TAB: return Key::Tab;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_SPACE: return Key::Space;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        default: return Key::Unknown;
    }
}

void WindowInput::handle(const SDL_Event& e) {
    Input& in = app_.service<Input>();
    Screen& s = app_.screen();
    // With a height of 600, a y of 590 from SDL becomes 10. The height is read at each call, so it
    // follows resizes.
    auto up = [&](float x, float y) { return Vec2{x, static_cast<float>(s.height) - y}; };
    // Left is 0 and right is 1; the middle button and any extra ones all become 2.
    auto button = [](Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : 2; };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // SDL can also report touches as mouse events; the finger cases handle those, and
            // without this check one touch would count twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            in.movePointer(up(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            in.pointerDown(up(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), button(e.button.button));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            in.pointerUp(up(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), button(e.button.button));
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // A flipped wheel reports reversed amounts, so the sign is turned back on both axes.
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            in.scrollWheel({static_cast<float>(e.wheel.x) * dir, static_cast<float>(e.wheel.y) * dir},
                           up(static_cast<float>(mx), static_cast<float>(my)));
            break;
        }
        case SDL_FINGERDOWN:
            if (fingerDown_) break;  // only the first finger points
            // Other fingers are ignored until this one lifts. One still resting then does not take
            // over; the next finger to land does.
            fingerDown_ = true;
            primaryFinger_ = e.tfinger.fingerId;
            // Touch positions are fractions of the window: x 0.5 on a width of 800 is 400.
            in.pointerDown(up(e.tfinger.x * static_cast<float>(s.width), e.tfinger.y * static_cast<float>(s.height)));
            break;
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.fingerId == primaryFinger_)
                in.movePointer(up(e.tfinger.x * static_cast<float>(s.width), e.tfinger.y * static_cast<float>(s.height)));
            break;
        case SDL_FINGERUP:
            if (fingerDown_ && e.tfinger.fingerId == primaryFinger_) {
                fingerDown_ = false;
                in.pointerUp(up(e.tfinger.x * static_cast<float>(s.width), e.tfinger.y * static_cast<float>(s.height)));
            }
            break;
        case SDL_KEYDOWN: {
            Key k = keyOf(e.key.keysym.sym);
            // SDL repeats this event while a key is held, so pressKey() can come several times
            // before one releaseKey().
            if (k != Key::Unknown) in.pressKey(k);
            break;
        }
        case SDL_KEYUP: {
            Key k = keyOf(e.key.keysym.sym);
            if (k != Key::Unknown) in.releaseKey(k);
            break;
        }
        // Characters arrive apart from key presses, already shaped by keyboard layout and input
        // method, as UTF-8.
        case SDL_TEXTINPUT: in.typeText(e.text.text); break;
        case SDL_WINDOWEVENT:
            // Sent for resizes by the user and by the program alike; a square window counts as
            // portrait.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                s.width = e.window.data1;
                s.height = e.window.data2;
                s.orientation = s.width > s.height ? Orientation::LandscapeLeft : Orientation::Portrait;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                app_.notifyFocus(true);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                app_.notifyFocus(false);
            }
            break;
        default: break;
    }
}

}  // namespace qb
