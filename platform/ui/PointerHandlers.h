#pragma once
// What components implement to receive pointer, selection and keyboard events. A component
// derives from Component and from the handlers it wants:
//     class Grab : public qb::Component, public qb::DragHandler { void onDrag(qb::PointerEvent&) override; };
// An event goes to the nearest object, at or above the object hit, that has an enabled
// handler of its kind; every such handler on that object receives it.
#include <string>

#include "platform/runtime/Math.h"
#include "platform/ui/Input.h"

namespace qb {

class SceneObject;

struct PointerEvent {
    Vec2 position{};       // screen pixels, y up
    Vec2 delta{};          // since the previous event of this pointer
    Vec2 pressPosition{};  // where the pointer went down
    int button = 0;
    SceneObject* hit = nullptr;           // the topmost graphic's object under the pointer
    SceneObject* pressTarget = nullptr;   // the object that received the down
    bool dragging = false;
    Vec2 scroll{};  // wheel steps (scroll events)
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(PointerEvent& e) = 0;
};

// Sent to the object that received the down, wherever the pointer goes up.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(PointerEvent& e) = 0;
};

// Down and up on the same object, with no drag of another object in between.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(PointerEvent& e) = 0;
};

// A drag starts once the held pointer has moved dragThreshold pixels.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(PointerEvent&) {}
    virtual void onDrag(PointerEvent& e) = 0;
    virtual void onEndDrag(PointerEvent&) {}
};

class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void onScroll(PointerEvent& e) = 0;
};

// Focus: the event system's selected object.
class SelectHandler {
public:
    virtual ~SelectHandler() = default;
    virtual void onSelect() {}
    virtual void onDeselect() {}
};

// Keys and typed text for the selected object.
class KeyboardHandler {
public:
    virtual ~KeyboardHandler() = default;
    virtual void onKeyDown(Key k, bool shift) = 0;
    virtual void onTextInput(const std::string& utf8) = 0;
};

}  // namespace qb
