/*
 * Gathers a group's active children and places them by their top-left corners.
 */
#include "platform/ui/LayoutGroup.h"

namespace qb {

std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
    std::vector<RectTransform*> out;
    for (auto* ch : object().children())
        if (!ch->destroyed() && ch->activeSelf())
            if (auto* rt = ch->get<RectTransform>()) out.push_back(rt);
    return out;
}

void LayoutGroup::place(RectTransform& child, float x, float y, Vec2 size) const {
    if (!(child.anchorMin() == Vec2{0, 1}) || !(child.anchorMax() == Vec2{0, 1})) child.setAnchors({0, 1}, {0, 1});
    if (!(child.sizeDelta() == size)) child.setSizeDelta(size);
    Vec2 pv = child.pivot();
    // Turns the corner into a pivot position with y up: (10, 20), size 100x40 and pivot (0.5, 0.5)
    // give (60, -40).
    child.setAnchoredPosition({x + size.x * pv.x, -(y + size.y * (1 - pv.y))});
}

}  // namespace qb
