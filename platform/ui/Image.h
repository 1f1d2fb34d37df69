#pragma once
// An image: a sprite (or a plain colour when it has none) tinted by its colour, drawn simply,
// nine-sliced, tiled or partly filled.
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace qb {

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
// Where a fill starts. Horizontal: Left 0, Right 1. Vertical: Bottom 0, Top 1. Radial: the
// corner or edge the sweep starts from, Bottom 0, Right 1, Top 2, Left 3 (Radial90: corners
// BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3).
using FillOrigin = int;

class Image : public Graphic {
public:
    Image() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Image>(*this); }

    const SpritePtr& sprite() const { return sprite_; }
    void setSprite(SpritePtr s) { sprite_ = std::move(s); }
    // Drawn in place of the sprite while set (a control's pressed or disabled look).
    const SpritePtr& overrideSprite() const { return override_ ? override_ : sprite_; }
    void setOverrideSprite(SpritePtr s) {
        override_ = std::move(s);
        setLookWriter(nullptr);
    }

    ImageType type() const { return type_; }
    void setType(ImageType t) { type_ = t; }

    // 0..1, clamped; only a Filled image uses it.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float v);
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    FillOrigin fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(FillOrigin o) { fillOrigin_ = o; }
    bool fillClockwise() const { return fillClockwise_; }
    void setFillClockwise(bool on) { fillClockwise_ = on; }

    // Keep the sprite's aspect ratio inside the rectangle (letterboxed, centred).
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on) { preserveAspect_ = on; }

    // Panels the game draws itself without a sprite: a corner radius in UI units (0: square).
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float r) { cornerRadius_ = r < 0 ? 0 : r; }

    // Sizes the rectangle to the sprite's pixel size (no change without a sprite).
    void setNativeSize();

    // The area actually covered in own local space (preserve aspect applied).
    Rect drawRect() const;

private:
    SpritePtr sprite_;
    SpritePtr override_;
    ImageType type_ = ImageType::Simple;
    float fillAmount_ = 1;
    FillMethod fillMethod_ = FillMethod::Radial360;
    FillOrigin fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
    float cornerRadius_ = 0;
};

}  // namespace qb
