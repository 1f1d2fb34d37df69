/*
 * Stores an image as rows of four-byte pixels in red, green, blue, alpha order. Reads outside it
 * give a clear colour and writes there do nothing; resizing, filling and setting a pixel each end
 * with touch().
 */
#include "platform/ui/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qb {

namespace {
// Clamping first keeps the rounded value within a byte: 0.5 gives 128, and 1.7 gives 255.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

std::uint64_t Texture::freshVersion() {
    // One counter serves the whole process; relaxed order is enough, as only distinct numbers
    // matter.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Texture::Texture(int width, int height, Color fillColor) {
    resize(width, height);
    fill(fillColor);
}

void Texture::resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Old content is cleared, not kept. Widening before multiplying avoids int overflow.
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
    touch();
}

Color Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    // In a texture 8 wide, (3, 2) starts at byte (2 * 8 + 3) * 4 = 76.
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
    return Color::rgba8(p[0], p[1], p[2], p[3]);
}

void Texture::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
    touch();
}

void Texture::fill(Color c) {
    std::uint8_t v[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::copy(v, v + 4, &pixels_[i]);
    touch();
}

}  // namespace qb
