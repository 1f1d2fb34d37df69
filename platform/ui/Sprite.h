#pragma once
// A sprite: a rectangle of a texture with a pivot and a scale (texture pixels per world unit),
// and optional nine-slice borders for panels that stretch without distorting their corners.
#include <memory>

#include "platform/ui/RectTransform.h"
#include "platform/ui/Texture.h"

namespace qb {

struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;  // texture pixels
    constexpr bool operator==(const SpriteBorder&) const = default;
    constexpr bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

class Sprite {
public:
    // rect: texture pixels with (0, 0) the texture's bottom-left corner; pivot normalised in
    // the rect.
    static std::shared_ptr<Sprite> create(TexturePtr texture, Rect rect, Vec2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100, SpriteBorder border = {});
    // The whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> whole(TexturePtr texture, float pixelsPerUnit = 100);

    const TexturePtr& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    SpriteBorder border() const { return border_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // Size in world units (rect / pixels per unit).
    Vec2 bounds() const;

private:
    TexturePtr texture_;
    Rect rect_;
    Vec2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100;
    SpriteBorder border_;
    std::string name_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace qb
