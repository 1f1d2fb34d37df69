#include "platform/ui/TtfFont.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace qb {

namespace {
// SDL2_ttf counts its start-ups in a plain integer and opens and closes every face on one
// FreeType library, which allows only one opening or closing at a time: the Apps of a
// simulation open their fonts from several threads. What one font does with its own faces
// needs no lock.
std::mutex& libraryLock() {
    static std::mutex m;
    return m;
}
}  // namespace

// SDL2_ttf's own start-up is counted; every font holds one count while it lives.
struct TtfFont::Library {
    bool ok = false;
    Library() {
        std::lock_guard lock(libraryLock());
        ok = TTF_Init() == 0;
    }
    ~Library() {
        std::lock_guard lock(libraryLock());
        if (ok) TTF_Quit();
    }
};

struct TtfFont::Face {
    TtfFaceFiles files;
    std::vector<std::uint8_t> data[4];  // by FontStyle; empty: use the regular data with a synthetic style
    std::map<std::pair<int, int>, TTF_Font*> open;  // (style, size)
    ~Face() {
        std::lock_guard lock(libraryLock());
        for (auto& [k, f] : open)
            if (f) TTF_CloseFont(f);
    }
};

namespace {

bool readAll(const std::string& path, std::vector<std::uint8_t>& out) {
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

std::uint64_t key(char32_t c, FontStyle style, int size) {
    return (static_cast<std::uint64_t>(c) << 32) | (static_cast<std::uint64_t>(style) << 24) |
           static_cast<std::uint64_t>(size & 0xFFFFFF);
}

}  // namespace

TtfFont::TtfFont(std::string name, int) : Font(std::move(name)) {}

TtfFont::~TtfFont() {
    faces_.clear();  // close the fonts before the library count drops
}

std::shared_ptr<TtfFont> TtfFont::open(std::string name, const std::vector<TtfFaceFiles>& faces, std::string* error) {
    auto font = std::make_shared<TtfFont>(std::move(name), 0);
    font->library_ = std::make_shared<Library>();
    if (!font->library_->ok) {
        if (error) *error = std::string("font library failed to start: ") + TTF_GetError();
        return nullptr;
    }
    for (const auto& files : faces) {
        auto face = std::make_unique<Face>();
        face->files = files;
        if (!readAll(files.regular, face->data[0])) {
            if (error) *error = "cannot read font file " + files.regular;
            continue;
        }
        readAll(files.bold, face->data[1]);
        readAll(files.italic, face->data[2]);
        readAll(files.boldItalic, face->data[3]);
        font->faces_.push_back(std::move(face));
    }
    if (font->faces_.empty()) return nullptr;
    // Check that the first face really is a font.
    if (!font->handle(0, FontStyle::Normal, 16)) {
        if (error) *error = std::string("cannot open font ") + faces.front().regular + ": " + TTF_GetError();
        return nullptr;
    }
    return font;
}

TTF_Font* TtfFont::handle(std::size_t faceIndex, FontStyle style, int size) const {
    if (faceIndex >= faces_.size()) return nullptr;
    size = std::clamp(size, 1, 2048);
    Face& face = *faces_[faceIndex];
    auto k = std::make_pair(static_cast<int>(style), size);
    if (auto it = face.open.find(k); it != face.open.end()) return it->second;
    int s = static_cast<int>(style);
    const std::vector<std::uint8_t>& data = face.data[s].empty() ? face.data[0] : face.data[s];
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    TTF_Font* f = nullptr;
    if (rw) {
        std::lock_guard lock(libraryLock());
        f = TTF_OpenFontRW(rw, 1, size);
    }
    if (f && face.data[s].empty() && style != FontStyle::Normal) {
        int flags = 0;
        if (style == FontStyle::Bold || style == FontStyle::BoldItalic) flags |= TTF_STYLE_BOLD;
        if (style == FontStyle::Italic || style == FontStyle::BoldItalic) flags |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(f, flags);
    }
    face.open[k] = f;
    return f;
}

std::size_t TtfFont::faceFor(char32_t c) const {
    if (auto it = faceOf_.find(c); it != faceOf_.end()) return it->second;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        TTF_Font* f = handle(i, FontStyle::Normal, 16);
        if (f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) {
            chosen = i;
            break;
        }
    }
    faceOf_[c] = chosen;
    return chosen;
}

bool TtfFont::hasGlyph(char32_t c) const {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        TTF_Font* f = handle(i, FontStyle::Normal, 16);
        if (f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) return true;
    }
    return false;
}

float TtfFont::advance(char32_t c, int size, FontStyle style) const {
    if (c == U'\n' || c == U'\r') return 0;
    auto k = key(c, style, size);
    if (auto it = advances_.find(k); it != advances_.end()) return it->second;
    float adv = 0;
    if (TTF_Font* f = handle(faceFor(c), style, size)) {
        int minx, maxx, miny, maxy, a;
        if (TTF_GlyphMetrics32(f, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &a) == 0) adv = static_cast<float>(a);
    }
    advances_[k] = adv;
    return adv;
}

float TtfFont::kerning(char32_t a, char32_t b, int size, FontStyle style) const {
    std::size_t fa = faceFor(a);
    if (fa != faceFor(b)) return 0;
    TTF_Font* f = handle(fa, style, size);
    return f ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, static_cast<Uint32>(a), static_cast<Uint32>(b))) : 0;
}

float TtfFont::ascent(int size) const {
    TTF_Font* f = handle(0, FontStyle::Normal, size);
    return f ? static_cast<float>(TTF_FontAscent(f)) : static_cast<float>(size) * 0.8f;
}

float TtfFont::descent(int size) const {
    TTF_Font* f = handle(0, FontStyle::Normal, size);
    return f ? static_cast<float>(-TTF_FontDescent(f)) : static_cast<float>(size) * 0.2f;
}

float TtfFont::lineHeight(int size) const {
    TTF_Font* f = handle(0, FontStyle::Normal, size);
    return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(size) * 1.2f;
}

const GlyphBitmap* TtfFont::glyph(char32_t c, int size, FontStyle style) const {
    if (c == U' ' || c == U'\n' || c == U'\r' || c == U'\t' || size <= 0) return nullptr;
    auto k = key(c, style, size);
    if (auto it = glyphs_.find(k); it != glyphs_.end()) return it->second.get();
    std::unique_ptr<GlyphBitmap> out;
    TTF_Font* f = handle(faceFor(c), style, size);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (f && TTF_GlyphMetrics32(f, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &adv) == 0) {
        SDL_Surface* s = TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
        if (s) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            if (rgba) {
                // The rendered line puts the pen origin at x = -min(0, minx) and the baseline
                // at max(ascent, glyph top) from the surface's top.
                int originX = -std::min(0, minx);
                int baseline = std::max(TTF_FontAscent(f), maxy);
                int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
                SDL_LockSurface(rgba);
                auto alphaAt = [&](int x, int y) {
                    auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
                    return static_cast<std::uint8_t>(reinterpret_cast<const Uint32*>(row)[x] >> 24);
                };
                for (int y = 0; y < rgba->h; ++y)
                    for (int x = 0; x < rgba->w; ++x)
                        if (alphaAt(x, y)) {
                            x0 = std::min(x0, x);
                            x1 = std::max(x1, x);
                            y0 = std::min(y0, y);
                            y1 = std::max(y1, y);
                        }
                if (x1 >= x0) {
                    out = std::make_unique<GlyphBitmap>();
                    out->width = x1 - x0 + 1;
                    out->height = y1 - y0 + 1;
                    out->left = x0 - originX;
                    out->top = baseline - y0;
                    out->coverage.resize(static_cast<std::size_t>(out->width * out->height));
                    for (int y = 0; y < out->height; ++y)
                        for (int x = 0; x < out->width; ++x)
                            out->coverage[static_cast<std::size_t>(y * out->width + x)] = alphaAt(x0 + x, y0 + y);
                }
                SDL_UnlockSurface(rgba);
                SDL_FreeSurface(rgba);
            }
        }
    }
    const GlyphBitmap* result = out.get();
    glyphs_[k] = std::move(out);
    return result;
}

}  // namespace qb
