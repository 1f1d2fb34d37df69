#include "platform/ui/TtfFont.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
    FileBytes data[4];  // by FontStyle; null: use the regular data with a synthetic style
    // By FontStyle: whether the bytes drawn in that style have a kerning table. Without one the
    // font library kerns every pair by 0, but only after loading both glyphs through the hinter.
    bool kerns[4] = {};
    std::map<std::pair<int, int>, TTF_Font*> open;  // (style, size)
    ~Face() {
        std::lock_guard lock(libraryLock());
        for (auto& [k, f] : open)
            if (f) TTF_CloseFont(f);
    }
};

// What a chain's files give is the same for every font opened on the same bytes: the
// advances, the face of each character and the glyph pictures are worked out once per process
// and shared by the fonts of every App, whichever thread each runs on.
struct TtfFont::Shared {
    std::vector<FileBytes> bytes;  // held, so that no other chain's bytes take their addresses
    std::mutex mutex;
    std::unordered_map<std::uint64_t, float> advances;
    std::unordered_map<char32_t, std::size_t> faceOf;
    std::unordered_map<std::uint64_t, std::unique_ptr<GlyphBitmap>> glyphs;  // never erased
    // Kerning by pair, style and size (the font's own metrics tables ask once per pair).
    struct PairKey {
        char32_t a, b;
        std::uint64_t styleSize;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        std::size_t operator()(const PairKey& k) const {
            std::uint64_t h = (static_cast<std::uint64_t>(k.a) << 32 | k.b) * 0x9E3779B97F4A7C15ull;
            return static_cast<std::size_t>(h ^ (k.styleSize * 0xC2B2AE3D27D4EB4Full));
        }
    };
    std::unordered_map<PairKey, float, PairHash> kerning;

    static std::shared_ptr<Shared> of(const std::vector<std::unique_ptr<Face>>& faces) {
        std::vector<const void*> key;
        for (const auto& f : faces)
            for (const auto& d : f->data) key.push_back(d.get());
        static std::mutex registryMutex;
        static std::map<std::vector<const void*>, std::weak_ptr<Shared>> registry;
        std::lock_guard lock(registryMutex);
        std::erase_if(registry, [](const auto& e) { return e.second.expired(); });
        auto& slot = registry[key];
        if (auto existing = slot.lock()) return existing;
        auto made = std::make_shared<Shared>();
        for (const auto& f : faces)
            for (const auto& d : f->data) made->bytes.push_back(d);
        slot = made;
        return made;
    }
};

namespace {

// The font files a process reads, each read once: every App of a simulation opens the same
// chain. A file that changed on the disk (its size or time) is read again.
class FileCache {
public:
    static FileCache& process() {
        static FileCache cache;
        return cache;
    }

    TtfFont::FileBytes read(const std::string& path) {
        if (path.empty()) return nullptr;
        namespace fs = std::filesystem;
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec || size == 0) return nullptr;
        const auto time = fs::last_write_time(path, ec);
        if (ec) return nullptr;
        {
            std::lock_guard lock(mutex_);
            if (auto it = files_.find(path); it != files_.end() && it->second.size == size && it->second.time == time)
                return it->second.bytes;
        }
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
        std::ifstream in(path, std::ios::binary);
        if (!in || !in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size())))
            return nullptr;
        TtfFont::FileBytes shared = std::move(bytes);
        std::lock_guard lock(mutex_);
        files_[path] = {size, time, shared};
        return shared;
    }

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        TtfFont::FileBytes bytes;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> files_;
};

// Whether an sfnt file lists a 'kern' table (a collection, or bytes that are no sfnt, count as
// having one: then the library is asked).
bool hasKerningTable(const std::vector<std::uint8_t>& b) {
    auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(b[at] << 8 | b[at + 1]); };
    if (b.size() < 12 || (b[0] == 't' && b[1] == 't' && b[2] == 'c' && b[3] == 'f')) return true;
    const std::size_t tables = u16(4);
    if (b.size() < 12 + tables * 16) return true;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::uint8_t* tag = &b[12 + i * 16];
        if (tag[0] == 'k' && tag[1] == 'e' && tag[2] == 'r' && tag[3] == 'n') return true;
    }
    return false;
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
        auto& cache = FileCache::process();
        face->data[0] = cache.read(files.regular);
        if (!face->data[0]) {
            if (error) *error = "cannot read font file " + files.regular;
            continue;
        }
        face->data[1] = cache.read(files.bold);
        face->data[2] = cache.read(files.italic);
        face->data[3] = cache.read(files.boldItalic);
        for (int st = 0; st < 4; ++st) {
            face->kerns[st] = hasKerningTable(face->data[st] ? *face->data[st] : *face->data[0]);
            font->kerns_ = font->kerns_ || face->kerns[st];
        }
        font->faces_.push_back(std::move(face));
    }
    if (font->faces_.empty()) return nullptr;
    font->shared_ = Shared::of(font->faces_);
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
    const std::vector<std::uint8_t>& data = face.data[s] ? *face.data[s] : *face.data[0];
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    TTF_Font* f = nullptr;
    if (rw) {
        std::lock_guard lock(libraryLock());
        f = TTF_OpenFontRW(rw, 1, size);
    }
    if (f && !face.data[s] && style != FontStyle::Normal) {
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
    {
        std::lock_guard lock(shared_->mutex);
        if (auto it = shared_->faceOf.find(c); it != shared_->faceOf.end()) return faceOf_[c] = it->second;
    }
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        TTF_Font* f = handle(i, FontStyle::Normal, 16);
        if (f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) {
            chosen = i;
            break;
        }
    }
    std::lock_guard lock(shared_->mutex);
    shared_->faceOf.emplace(c, chosen);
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
    {
        std::lock_guard lock(shared_->mutex);
        if (auto it = shared_->advances.find(k); it != shared_->advances.end()) return advances_[k] = it->second;
    }
    float adv = 0;
    if (TTF_Font* f = handle(faceFor(c), style, size)) {
        int minx, maxx, miny, maxy, a;
        if (TTF_GlyphMetrics32(f, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &a) == 0) adv = static_cast<float>(a);
    }
    std::lock_guard lock(shared_->mutex);
    shared_->advances.emplace(k, adv);
    advances_[k] = adv;
    return adv;
}

float TtfFont::kerning(char32_t a, char32_t b, int size, FontStyle style) const {
    std::size_t fa = faceFor(a);
    if (fa != faceFor(b)) return 0;
    if (!faces_[fa]->kerns[static_cast<int>(style)]) return 0;
    const Shared::PairKey k{a, b, key(0, style, size)};
    {
        std::lock_guard lock(shared_->mutex);
        if (auto it = shared_->kerning.find(k); it != shared_->kerning.end()) return it->second;
    }
    TTF_Font* f = handle(fa, style, size);
    const float kern = f ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, static_cast<Uint32>(a), static_cast<Uint32>(b))) : 0;
    std::lock_guard lock(shared_->mutex);
    shared_->kerning.emplace(k, kern);
    return kern;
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
    if (auto it = glyphs_.find(k); it != glyphs_.end()) return it->second;
    {
        std::lock_guard lock(shared_->mutex);
        if (auto it = shared_->glyphs.find(k); it != shared_->glyphs.end()) return glyphs_[k] = it->second.get();
    }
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
    std::lock_guard lock(shared_->mutex);
    // Another App's font may have drawn the same glyph meanwhile: the first one kept stays.
    const GlyphBitmap* result = shared_->glyphs.emplace(k, std::move(out)).first->second.get();
    glyphs_[k] = result;
    return result;
}

}  // namespace qb
