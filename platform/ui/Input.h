#pragma once
// Keyboard and pointer state of one App. A window (WindowInput in platform/render) or a test
// queues events at any time; they take effect at the start of the next frame's input phase,
// in the order queued, so "went down this frame" means "since the previous frame".
// The pointer is in screen pixels with (0, 0) at the bottom-left corner and y up.
#include <array>
#include <string>
#include <vector>

#include "platform/runtime/Math.h"

namespace qb {

class App;

enum class Key {
    Unknown, Tab, Escape, Return, Backspace, Delete, Left, Right, Up, Down, Home, End, Space,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

struct InputEvent {
    enum class Type { KeyDown, KeyUp, Text, PointerMove, PointerDown, PointerUp, Scroll };
    Type type = Type::KeyDown;
    Key key = Key::Unknown;
    std::string text;  // Text: UTF-8
    Vec2 position{};   // pointer events
    Vec2 scroll{};     // Scroll: wheel steps, y up
    int button = 0;    // 0 primary (mouse left or a touch), 1 right, 2 middle
    bool shift = false;  // a Shift key held when the event happened
};

class Input {
public:
    explicit Input(App& app);

    // Queue (from a window or a test).
    void pressKey(Key k);
    void releaseKey(Key k);
    void tapKey(Key k) { pressKey(k); releaseKey(k); }
    void typeText(std::string utf8);
    void movePointer(Vec2 screen);
    void pointerDown(Vec2 screen, int button = 0);
    void pointerUp(Vec2 screen, int button = 0);
    void click(Vec2 screen) { pointerDown(screen); pointerUp(screen); }
    void scrollWheel(Vec2 steps, Vec2 screen);

    // State in the current frame.
    bool keyDown(Key k) const;  // went down this frame
    bool key(Key k) const;      // held now
    bool keyUp(Key k) const;    // went up this frame
    bool shiftHeld() const { return key(Key::LeftShift) || key(Key::RightShift); }
    const std::string& textThisFrame() const { return text_; }
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld(int button = 0) const;
    bool pointerWentDown(int button = 0) const;
    bool pointerWentUp(int button = 0) const;
    // This frame's events in order (the event system walks them).
    const std::vector<InputEvent>& events() const { return frame_; }

    // Applies the queue; run by the App's input phase.
    void beginFrame();

private:
    static std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
    std::vector<InputEvent> queue_;
    std::vector<InputEvent> frame_;
    std::array<bool, static_cast<std::size_t>(Key::Count)> held_{}, down_{}, up_{};
    std::string text_;
    Vec2 pointer_{};
    std::array<bool, 3> pHeld_{}, pDown_{}, pUp_{};
};

}  // namespace qb
