/*
 * Builds sprites over a texture: whole() measures the texture for its rect and hands over to
 * create().
 */
#include "platform/ui/Sprite.h"

namespace qb {

std::shared_ptr<Sprite> Sprite::create(TexturePtr texture, Rect rect, Vec2 pivot, float pixelsPerUnit, SpriteBorder border) {
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    // A zero, negative or NaN scale becomes 100, so bounds() has no zero to divide by.
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    s->border_ = border;
    if (s->texture_) s->name_ = s->texture_->name();
    return s;
}

std::shared_ptr<Sprite> Sprite::whole(TexturePtr texture, float pixelsPerUnit) {
    // Measured before the move below; a null texture gives an empty rect.
    Rect r{0, 0, texture ? static_cast<float>(texture->width()) : 0, texture ? static_cast<float>(texture->height()) : 0};
    return create(std::move(texture), r, {0.5f, 0.5f}, pixelsPerUnit);
}

Vec2 Sprite::bounds() const { return rect_.size() / pixelsPerUnit_; }

}  // namespace qb
