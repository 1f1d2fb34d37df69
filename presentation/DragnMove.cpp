/*
 * Puts the element at the pointer's own position on a drag event, without keeping the offset of
 * the grab; the event's delta is just logged.
 */
#include "presentation/DragnMove.h"

#include "platform/runtime/App.h"
#include "platform/ui/Input.h"

void DragnMove::onDrag(qb::PointerEvent& e) {
    const qb::Vec2 p = app().service<qb::Input>().pointerPosition();
    const auto& screen = app().screen();
    if (!(p.x > 0 && p.x < static_cast<float>(screen.width) && p.y > 0 && p.y < static_cast<float>(screen.height)))
        return;
    app().log().error("OnDrag ({:.2f}, {:.2f})", e.delta.x, e.delta.y);
    if (auto* rt = rectTransform.get()) rt->setPosition({p.x, p.y, 0});
}
