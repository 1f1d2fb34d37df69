#pragma once
// One category picture: the category's position, name and code, its icon and its picture.
#include <optional>
#include <string>

#include "content/RuntimeRef.h"

namespace qb {
class Sprite;
class Texture;
}  // namespace qb

struct ScanTexture {
    int catgrytypeIndex = 0;                 // among the campaign's characters, or in the built-in list
    std::optional<std::string> catgryName;   // in the selected language
    std::optional<std::string> catgryCode;   // the category code in decimal
    RuntimeRef<qb::Sprite> catgryIconSprite;
    RuntimeRef<qb::Texture> catgryScanTexture;
};
