#pragma once
// Layout groups place their active children (those with a RectTransform) inside their own
// rectangle minus padding. They run in the canvas layout pass (Canvas::updateLayout) and on
// apply(); children are anchored to the group's top-left corner while a group places them.
#include "platform/runtime/Component.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGenerator.h"

namespace qb {

struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
    constexpr bool operator==(const Padding&) const = default;
};

class LayoutGroup : public Component {
public:
    Padding padding() const { return padding_; }
    void setPadding(Padding p) { padding_ = p; }
    TextAnchor childAlignment() const { return childAlignment_; }
    void setChildAlignment(TextAnchor a) { childAlignment_ = a; }

    virtual void apply() = 0;

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup&) = default;
    std::vector<RectTransform*> layoutChildren() const;
    // Puts a child with its top-left corner at (x, y) below and right of the group's top-left
    // corner, with the given size.
    void place(RectTransform& child, float x, float y, Vec2 size) const;

    Padding padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
};

}  // namespace qb
