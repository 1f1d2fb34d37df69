#pragma once
// Pictures in and out: PNG, JPEG and TGA decoded into textures (SDL2_image), textures encoded
// as PNG. A decoded texture is marked not readable, as a picture on a graphics card would be;
// readableCopy() draws it into a fresh RGBA texture that is. Bad input is a logged failure
// (null or false), never a crash.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"

namespace qb {

class App;

class PictureCodec {
public:
    // Null when the bytes are no picture of a known kind; the reason in error.
    static TexturePtr decode(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
    static TexturePtr decode(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);
    // Null when the file is missing or no picture.
    static TexturePtr decodeFile(const std::string& path, std::string* error = nullptr);
    // Replaces the texture's size and pixels with the decoded picture's (false leaves it).
    static bool loadInto(Texture& texture, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

    static std::vector<std::uint8_t> encodePng(const Texture& texture, std::string* error = nullptr);
    static bool savePng(const Texture& texture, const std::string& path, std::string* error = nullptr);

    // A readable RGBA copy, drawn through a temporary target of the same size.
    static TexturePtr readableCopy(const Texture& texture);

    // A sprite over the whole picture, pivot at the centre.
    static SpritePtr spriteOf(TexturePtr texture, float pixelsPerUnit = 100) { return Sprite::whole(std::move(texture), pixelsPerUnit); }
};

}  // namespace qb
