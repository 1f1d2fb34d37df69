#pragma once
// A mask clips what its children draw, and where they take the pointer, to its own rectangle
// (on screen, the rectangle's bounding box when it is rotated). Its own graphic is drawn only
// when showMaskGraphic is set, but it still takes the pointer.
#include "platform/runtime/Component.h"
#include "platform/ui/RectTransform.h"

namespace qb {

class Mask : public Component {
public:
    Mask() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Mask>(*this); }

    bool showMaskGraphic() const { return showGraphic_; }
    void setShowMaskGraphic(bool on) { showGraphic_ = on; }

    // The mask's area on screen (pixels, y up).
    Rect screenRect() const;
    bool containsScreen(Vec2 p) const;

protected:
    void onWake() override;

private:
    bool showGraphic_ = true;
};

}  // namespace qb
