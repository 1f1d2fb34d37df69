/*
 * Shares decoded pictures across the process and makes the PNG form of each at most once. decode
 * looks a picture up by its encoded bytes and decodes it when the cache has none; decodeCopy
 * builds a separate texture from the shared one. SharedPicture::png lets the first caller encode
 * while others wait on made_, with mutex_ guarding the flags and the result.
 */
#include "content/SharedPictures.h"

#include <string_view>
#include <utility>

#include "platform/runtime/ProcessCache.h"
#include "platform/render/PictureCodec.h"

namespace {

qb::ProcessCache<SharedPicture>& pictures() {
    // Built on first use, which the language makes safe between threads, and then common to every
    // App in the process. The limit is 100,663,296.
    static qb::ProcessCache<SharedPicture> cache(96u << 20);
    return cache;
}

// The key is the whole content, so equal files from different addresses share one entry. It is a
// view without a copy, valid only while the caller's bytes live.
std::string_view keyOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// `madeHere` becomes true for the one caller that did the encoding, even if it failed.
std::shared_ptr<const std::vector<std::uint8_t>> SharedPicture::png(std::string* error, bool* madeHere) const {
    if (madeHere) *madeHere = false;
    std::unique_lock lock(mutex_);
    if (!done_ && encoding_) made_.wait(lock, [this] { return done_; });
    if (!done_) {
        encoding_ = true;
        if (madeHere) *madeHere = true;
        // Encoding runs unlocked so that pngMade can answer meanwhile; encoding_ is already set
        // and holds other callers at the wait.
        lock.unlock();
        std::shared_ptr<const std::vector<std::uint8_t>> made;
        std::string why;
        try {
            if (auto copy = qb::PictureCodec::readableCopy(*picture_)) {
                auto bytes = qb::PictureCodec::encodePng(*copy, &why);
                if (!bytes.empty()) made = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
            }
        } catch (const std::exception& e) {
            why = e.what();
        }
        lock.lock();
        png_ = std::move(made);
        error_ = std::move(why);
        // Set after a failure too, so encoding is not tried again: later callers get null and the
        // stored error.
        done_ = true;
        made_.notify_all();
    }
    if (!png_ && error) *error = error_;
    return png_;
}

bool SharedPicture::pngMade() const {
    std::lock_guard lock(mutex_);
    return done_;
}

namespace SharedPictures {

std::shared_ptr<const SharedPicture> decode(std::span<const std::uint8_t> bytes, std::string* error, bool* decoded) {
    if (decoded) *decoded = false;
    // Apps stepped side by side download the same picture in the same frame: one decodes it.
    return pictures().findOrMake(keyOf(bytes), [&] {
        if (decoded) *decoded = true;
        auto texture = qb::PictureCodec::decode(bytes.data(), bytes.size(), error);
        // The size given to the cache counts four bytes a pixel: 512 by 256 gives 524,288. A
        // failed decode counts as 0.
        const std::size_t pixels =
            texture ? static_cast<std::size_t>(texture->width()) * static_cast<std::size_t>(texture->height()) * 4 : 0;
        return std::pair{texture ? std::make_shared<const SharedPicture>(std::move(texture)) : nullptr, pixels};
    });
}

// The caller gets its own Texture object instead of the shared const one, or null when decoding
// fails.
qb::TexturePtr decodeCopy(std::span<const std::uint8_t> bytes, std::string* error) {
    auto shared = decode(bytes, error);
    return shared ? std::make_shared<qb::Texture>(shared->picture()) : nullptr;
}

std::size_t kept() { return pictures().size(); }
// Pictures already handed out live on through their shared pointers.
void clear() { pictures().clear(); }

}  // namespace SharedPictures
