#include "platform/render/PictureCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/render/Rasterizer.h"

namespace qb {

namespace {

// SDL2_image's decoders are started once, before first use: its start-up keeps unguarded
// flags, and pictures are decoded and encoded on several threads.
void ensureImageLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// A write-only stream into a growing byte vector.
struct VectorStream {
    std::vector<std::uint8_t>* out;
    std::size_t pos = 0;
};

Sint64 vsSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<VectorStream*>(rw->hidden.unknown.data1)->out->size()); }

Sint64 vsSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* vs = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(vs->pos) : static_cast<Sint64>(vs->out->size());
    Sint64 p = base + offset;
    if (p < 0) return -1;
    vs->pos = static_cast<std::size_t>(p);
    return p;
}

size_t vsRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t vsWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t num) {
    auto* vs = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    std::size_t n = size * num;
    if (vs->pos + n > vs->out->size()) vs->out->resize(vs->pos + n);
    std::memcpy(vs->out->data() + vs->pos, ptr, n);
    vs->pos += n;
    return num;
}

int vsClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool looksLikeTga(const std::uint8_t* d, std::size_t n) {
    if (n < 18) return false;
    std::uint8_t colorMapType = d[1], imageType = d[2], bpp = d[16];
    bool typeOk = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11;
    bool bppOk = bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
    return colorMapType <= 1 && typeOk && bppOk;
}

TexturePtr fromSurface(SDL_Surface* s) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    auto t = std::make_shared<Texture>(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(t->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch, static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    t->touch();
    return t;
}

}  // namespace

TexturePtr PictureCodec::decode(const std::uint8_t* data, std::size_t size, std::string* error) {
    ensureImageLibrary();
    if (!data || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
        if (error) *error = "empty picture";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* s = nullptr;
    if (IMG_isPNG(rw) || IMG_isJPG(rw)) s = IMG_Load_RW(rw, 0);
    else if (looksLikeTga(data, size)) s = IMG_LoadTGA_RW(rw);
    SDL_RWclose(rw);
    if (!s) {
        if (error) *error = std::string("not a PNG, JPEG or TGA picture") + (IMG_GetError()[0] ? std::string(": ") + IMG_GetError() : "");
        return nullptr;
    }
    TexturePtr t = fromSurface(s);
    SDL_FreeSurface(s);
    if (!t) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    t->setReadable(false);
    return t;
}

TexturePtr PictureCodec::decode(const std::vector<std::uint8_t>& bytes, std::string* error) {
    return decode(bytes.data(), bytes.size(), error);
}

TexturePtr PictureCodec::decodeFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = decode(bytes, error);
    if (t) t->setName(path);
    return t;
}

bool PictureCodec::loadInto(Texture& texture, const std::vector<std::uint8_t>& bytes, std::string* error) {
    TexturePtr t = decode(bytes, error);
    if (!t) return false;
    texture.resize(t->width(), t->height());
    texture.pixels() = t->pixels();
    texture.setReadable(false);
    texture.touch();
    return true;
}

std::vector<std::uint8_t> PictureCodec::encodePng(const Texture& texture, std::string* error) {
    ensureImageLibrary();
    std::vector<std::uint8_t> out;
    if (texture.empty()) {
        if (error) *error = "empty texture";
        return out;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(texture.data()), texture.width(),
                                                        texture.height(), 32, texture.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return out;
    }
    VectorStream vs{&out};
    SDL_RWops* rw = SDL_AllocRW();
    int rc = -1;
    if (rw) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->size = vsSize;
        rw->seek = vsSeek;
        rw->read = vsRead;
        rw->write = vsWrite;
        rw->close = vsClose;
        rw->hidden.unknown.data1 = &vs;
        rc = IMG_SavePNG_RW(s, rw, 1);
    }
    if (rc != 0) {
        if (error) *error = IMG_GetError();
        out.clear();
    }
    SDL_FreeSurface(s);
    return out;
}

bool PictureCodec::savePng(const Texture& texture, const std::string& path, std::string* error) {
    auto bytes = encodePng(texture, error);
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

TexturePtr PictureCodec::readableCopy(const Texture& texture) {
    auto out = std::make_shared<Texture>(texture.width(), texture.height(), Color::clear());
    if (!texture.empty()) {
        Rasterizer r(*out);
        r.copy(texture);
    }
    out->setName(texture.name());
    out->setReadable(true);
    return out;
}

}  // namespace qb
