#pragma once
// A picture in memory: 8-bit RGBA pixels, rows top to bottom. Textures are shared by sprites
// (std::shared_ptr); decoding and encoding live in platform/render (PictureCodec).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Math.h"

namespace qb {

class Texture {
public:
    Texture() = default;
    Texture(int width, int height, Color fill = Color::clear());

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // Whether code may read the pixels (a decoded picture is not until it is copied into a
    // readable one; see PictureCodec::readableCopy).
    bool readable() const { return readable_; }
    void setReadable(bool on) { readable_ = on; }

    // Changes the size; the pixels become transparent.
    void resize(int width, int height);

    // RGBA, 4 bytes per pixel, row 0 at the top.
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // x from the left, y from the top; out of range reads transparent and writes nothing.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    void fill(Color c);

    // Changes of the pixels give a new version, never used before by any texture of the
    // process, so that drawing caches can name a texture's content by it alone (a copy shares
    // its original's version until either changes).
    std::uint64_t version() const { return version_; }
    void touch() { version_ = freshVersion(); }

private:
    static std::uint64_t freshVersion();

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::string name_;
    bool readable_ = true;
    std::uint64_t version_ = freshVersion();
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace qb
