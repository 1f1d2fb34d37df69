#pragma once
// Lets the user drag the keyboard panel: every drag event puts it under the pointer.
//
// Errors: none.
#include "platform/runtime/SceneObject.h"
#include "platform/ui/PointerHandlers.h"

class KeyboardDragHandler : public qb::Component, public qb::DragHandler {
public:
    void onDrag(qb::PointerEvent& e) override { object().setPosition({e.position.x, e.position.y, 0}); }
};
