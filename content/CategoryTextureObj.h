#pragma once
// The built-in category pictures: textures named by their category code in decimal ("3"), and
// the icon of the texture at the same position.
#include <memory>
#include <vector>

namespace qb {
class Sprite;
class Texture;
}  // namespace qb

struct CategoryTextureObj {
    std::vector<std::shared_ptr<qb::Texture>> categoryTextureList;
    std::vector<std::shared_ptr<qb::Sprite>> categorySpriteList;
};
