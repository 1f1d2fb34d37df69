/*
 * Stacks the children from top to bottom. contentHeight and apply take child sizes from the same
 * two helpers, so the measured total matches what is placed. apply first fits the group's own
 * height if asked, then walks down from a start chosen by the alignment.
 */
#include "platform/ui/VerticalLayout.h"

#include <cmath>

#include "platform/ui/TextGraphic.h"

namespace qb {

float VerticalLayout::childWidth(RectTransform& c, float avail) const {
    return controlWidth_ && expandWidth_ ? avail : c.rect().width;
}

float VerticalLayout::childHeight(RectTransform& c, float width) const {
    if (controlHeight_)
        if (auto* l = c.object().get<TextGraphic>()) return l->preferredHeight(width);
    return c.rect().height;
}

float VerticalLayout::contentHeight() const {
    auto kids = layoutChildren();
    auto* rt = get<RectTransform>();
    float avail = (rt ? rt->rect().width : 0) - static_cast<float>(padding_.left + padding_.right);
    float h = static_cast<float>(padding_.top + padding_.bottom);
    for (std::size_t i = 0; i < kids.size(); ++i) h += childHeight(*kids[i], childWidth(*kids[i], avail)) + (i ? spacing_ : 0);
    return h;
}

void VerticalLayout::apply() {
    auto kids = layoutChildren();
    auto* rt = get<RectTransform>();
    if (!rt) return;
    // Done before the rectangle is read below, since the new height decides the free space. The
    // tolerance avoids resizing over rounding differences.
    if (fitHeight_) {
        float want = contentHeight();
        if (std::abs(rt->rect().height - want) > 1e-3f) rt->setSizeWithCurrentAnchors(Axis::Vertical, want);
    }
    if (kids.empty()) return;
    Rect r = rt->rect();
    float avail = r.width - static_cast<float>(padding_.left + padding_.right);
    int arow = static_cast<int>(childAlignment_) / 3, acol = static_cast<int>(childAlignment_) % 3;
    float total = contentHeight();
    // Row 0 leaves the free height below, row 1 halves it, row 2 puts it above: 100 high with 60
    // of content and no padding starts at 0, 20 or 40.
    float y = static_cast<float>(padding_.top) + (r.height - total) * 0.5f * static_cast<float>(arow);
    for (auto* c : kids) {
        float w = childWidth(*c, avail);
        float h = childHeight(*c, w);
        float x = static_cast<float>(padding_.left) + (avail - w) * 0.5f * static_cast<float>(acol);
        place(*c, x, y, {w, h});
        y += h + spacing_;
    }
}

}  // namespace qb
