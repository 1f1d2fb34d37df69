#pragma once
// Something a canvas draws: a colour, whether it takes the pointer, and the rectangle it fills.
// Drawing order is the hierarchy order under a canvas (a later sibling draws over an earlier
// one; children over their parent); hit-testing walks the same order backwards.
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace qb {

class RectTransform;
class Canvas;

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    // Multiplied into the colour when drawn, without changing color(): the look of a control's
    // state (tint) and the cross-fade of a toggle's checkmark (fade).
    Color tint() const { return tint_; }
    void setTint(Color c) {
        tint_ = c;
        lookWriter_.control = nullptr;
    }
    // The control whose look was the last written here (tint or override sprite); null once
    // anything else wrote one. Not copied with the graphic.
    const void* lookWriter() const { return lookWriter_.control; }
    void setLookWriter(const void* control) { lookWriter_.control = control; }
    float fade() const { return fade_; }
    void setFade(float a) { fade_ = a; }
    Color drawColor() const { return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a * fade_}; }

    // Whether the pointer can hit this graphic.
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;  // the nearest canvas above (null when none)

    // Hit-test in screen pixels (y up); the default takes the whole rectangle.
    virtual bool hitTest(Vec2 screenPoint) const;

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;
    void onWake() override;  // makes sure the object has a RectTransform

private:
    struct Writer {
        const void* control = nullptr;
        Writer() = default;
        Writer(const Writer&) {}
        Writer& operator=(const Writer&) {
            control = nullptr;
            return *this;
        }
    };
    Writer lookWriter_;
    Color color_ = Color::white();
    Color tint_ = Color::white();
    float fade_ = 1;
    bool raycastTarget_ = true;
};

}  // namespace qb
