#include "platform/render/PictureCodec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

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

// PNG writing, byte for byte what SDL2_image's writer (through libpng's defaults) gives for an
// RGBA picture: every row takes the first of the five filters with the least sum of its bytes
// read as distances from 0, the rows go through one deflate stream at zlib's default level with
// its strategy for filtered data, in IDAT chunks of 8192 bytes. That writer filters on one
// thread and tries the filters one by one; here bands of rows are filtered at once. Pictures
// so small that libpng narrows its window are left to the library.
constexpr std::size_t kIdatBytes = 8192;
constexpr std::size_t kLibraryWindowLimit = 16384;

void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
    putBig32(out, static_cast<std::uint32_t>(size));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    putBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(size + 4))));
}

// A filtered byte's weight in the choice: its distance from 0, reading it as signed.
inline unsigned weight(std::uint8_t v) { return v < 128 ? v : 256u - v; }

inline std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One RGBA row into out (its filter byte, then the filtered bytes); prev is the row above (zeros
// above the top row). A filter stops being weighed once it weighs more than the best so far.
void filterRow(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::uint8_t* out) {
    constexpr std::size_t bpp = 4;
    // Each filter as the prediction from the left, upper and upper-left bytes.
    auto sub = [](int a, int, int) { return a; };
    auto up = [](int, int b, int) { return b; };
    auto average = [](int a, int b, int) { return (a + b) / 2; };
    auto paethOf = [](int a, int b, int c) { return static_cast<int>(paeth(a, b, c)); };
    std::size_t mins = 0;
    for (std::size_t i = 0; i < n; ++i) mins += weight(row[i]);
    std::size_t best = 0;
    auto weigh = [&](std::size_t filter, auto predict) {
        std::size_t sum = 0;
        for (std::size_t i = 0; i < bpp && i < n; ++i) sum += weight(static_cast<std::uint8_t>(row[i] - predict(0, prev[i], 0)));
        for (std::size_t i = bpp; i < n && sum <= mins; ++i)
            sum += weight(static_cast<std::uint8_t>(row[i] - predict(row[i - bpp], prev[i], prev[i - bpp])));
        if (sum < mins) {
            mins = sum;
            best = filter;
        }
    };
    weigh(1, sub);
    weigh(2, up);
    weigh(3, average);
    weigh(4, paethOf);
    out[0] = static_cast<std::uint8_t>(best);
    std::uint8_t* o = out + 1;
    auto put = [&](auto predict) {
        for (std::size_t i = 0; i < bpp && i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - predict(0, prev[i], 0));
        for (std::size_t i = bpp; i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - predict(row[i - bpp], prev[i], prev[i - bpp]));
    };
    switch (best) {
        case 0: std::memcpy(o, row, n); break;
        case 1: put(sub); break;
        case 2: put(up); break;
        case 3: put(average); break;
        default: put(paethOf); break;
    }
}

// Bands of rows are filtered on helper threads, ahead of the one stream that compresses them
// in order: the picture takes about as long as its compression alone.
bool encodeRgbaPng(const Texture& t, std::vector<std::uint8_t>& out, std::string* error) {
    const auto w = static_cast<std::size_t>(t.width()), h = static_cast<std::size_t>(t.height());
    const std::size_t stride = w * 4, line = stride + 1;
    constexpr std::size_t kBandRows = 32;
    const std::size_t bands = (h + kBandRows - 1) / kBandRows;
    std::vector<std::uint8_t> filtered(line * h);
    const std::vector<std::uint8_t> zeros(stride, 0);
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[bands]);
    for (std::size_t b = 0; b < bands; ++b) done[b].store(false);
    std::atomic<std::size_t> nextBand{0};
    auto filterBands = [&] {
        for (std::size_t b = nextBand.fetch_add(1); b < bands; b = nextBand.fetch_add(1)) {
            for (std::size_t y = b * kBandRows, end = std::min(h, y + kBandRows); y < end; ++y)
                filterRow(t.data() + y * stride, y ? t.data() + (y - 1) * stride : zeros.data(), stride, filtered.data() + y * line);
            done[b].store(true, std::memory_order_release);
            done[b].notify_one();
        }
    };
    const std::size_t helpers = std::min<std::size_t>(bands, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4) - 1);
    std::vector<std::jthread> threads;
    for (std::size_t k = 0; k < helpers; ++k) threads.emplace_back(filterBands);
    // Whatever happens below, the helpers finish before the buffers they fill go.
    struct Join {
        std::vector<std::jthread>& threads;
        ~Join() { threads.clear(); }
    } join{threads};

    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(signature, signature + 8);
    std::vector<std::uint8_t> header;
    putBig32(header, static_cast<std::uint32_t>(w));
    putBig32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    putChunk(out, "IHDR", header.data(), header.size());

    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) {
        if (error) *error = "cannot start the compressor";
        return false;
    }
    // A chunk is written when its buffer is full, and the last one at the stream's end.
    std::vector<std::uint8_t> idat(kIdatBytes);
    z.next_out = idat.data();
    z.avail_out = static_cast<uInt>(idat.size());
    int rc = Z_OK;
    for (std::size_t b = 0; b <= bands && rc == Z_OK; ++b) {
        const bool last = b == bands;
        if (!last) {
            done[b].wait(false, std::memory_order_acquire);
            const std::size_t y = b * kBandRows, rows = std::min(h, y + kBandRows) - y;
            z.next_in = filtered.data() + y * line;
            z.avail_in = static_cast<uInt>(rows * line);
        }
        do {
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) break;
            if (z.avail_out == 0 || rc == Z_STREAM_END) {
                putChunk(out, "IDAT", idat.data(), idat.size() - z.avail_out);
                z.next_out = idat.data();
                z.avail_out = static_cast<uInt>(idat.size());
            }
        } while (rc == Z_OK && (last || z.avail_in > 0));
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        if (error) *error = "the compressor failed";
        return false;
    }
    putChunk(out, "IEND", nullptr, 0);
    return true;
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
    const std::size_t filteredSize = static_cast<std::size_t>(texture.height()) * (static_cast<std::size_t>(texture.width()) * 4 + 1);
    if (filteredSize > kLibraryWindowLimit && filteredSize <= UINT32_MAX / 2) {
        if (!encodeRgbaPng(texture, out, error)) out.clear();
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
