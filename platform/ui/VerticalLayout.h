#pragma once
// Children stacked from the top, spacing apart. Each keeps its own height (a label's preferred
// height at its width when the group controls heights); widths fill the padded rectangle when
// the group controls and expands them, else stay and are aligned by the child alignment. With
// fitHeight the group's own height follows its content (a growing chat list in a scroll view).
#include "platform/ui/LayoutGroup.h"

namespace qb {

class VerticalLayout : public LayoutGroup {
public:
    VerticalLayout() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<VerticalLayout>(*this); }

    float spacing() const { return spacing_; }
    void setSpacing(float s) { spacing_ = s; }
    bool controlChildWidth() const { return controlWidth_; }
    void setControlChildWidth(bool on) { controlWidth_ = on; }
    bool controlChildHeight() const { return controlHeight_; }
    void setControlChildHeight(bool on) { controlHeight_ = on; }
    bool expandChildWidth() const { return expandWidth_; }
    void setExpandChildWidth(bool on) { expandWidth_ = on; }
    bool fitHeight() const { return fitHeight_; }
    void setFitHeight(bool on) { fitHeight_ = on; }

    // Height of the stacked children with padding and spacing.
    float contentHeight() const;

    void apply() override;

private:
    float childHeight(RectTransform& c, float width) const;
    float childWidth(RectTransform& c, float avail) const;

    float spacing_ = 0;
    bool controlWidth_ = true;
    bool controlHeight_ = false;
    bool expandWidth_ = true;
    bool fitHeight_ = false;
};

}  // namespace qb
