#pragma once
// Drags a UI element with the pointer while the pointer is strictly inside the screen.
//
// Errors: none; a pointer on or beyond the screen's edge leaves the element where it is.
#include "platform/runtime/Ref.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"

class DragnMove : public qb::Component, public qb::DragHandler {
public:
    qb::Ref<qb::RectTransform> rectTransform;
    void onDrag(qb::PointerEvent& e) override;

protected:
    void onStart() override { rectTransform = get<qb::RectTransform>(); }
};
