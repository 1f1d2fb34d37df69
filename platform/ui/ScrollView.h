#pragma once
// A scroll view: dragging (or the wheel) moves its content inside the viewport (a masked
// rectangle; the own one when unset), along the allowed axes, held so the content covers the
// viewport where it can. Normalised positions: 0 is the left or bottom end, 1 the right or top.
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"

namespace qb {

class ScrollView : public Component, public DragHandler, public ScrollHandler {
public:
    ScrollView() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<ScrollView>(*this); }

    RectTransform* content() const { return content_; }
    void setContent(RectTransform* c) { content_ = c; }
    RectTransform* viewport() const;
    void setViewport(RectTransform* v) { viewport_ = v; }
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void setVertical(bool on) { vertical_ = on; }
    float scrollSensitivity() const { return sensitivity_; }
    void setScrollSensitivity(float s) { sensitivity_ = s; }

    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setVerticalNormalizedPosition(float y);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void setHorizontalNormalizedPosition(float x);

    EventList<Vec2> onValueChanged;

    void onBeginDrag(PointerEvent& e) override;
    void onDrag(PointerEvent& e) override;
    void onScroll(PointerEvent& e) override;
    void remapReferences(const CloneMap& m) override;

private:
    // The content's bounds and the viewport's, in the viewport's local space.
    void bounds(Rect& contentRect, Rect& viewRect) const;
    void moveContent(Vec2 deltaLocal);
    float canvasScale() const;

    RectTransform* content_ = nullptr;
    RectTransform* viewport_ = nullptr;
    bool horizontal_ = true;
    bool vertical_ = true;
    float sensitivity_ = 20;
};

}  // namespace qb
