#pragma once
// Pictures decoded once per process for each input (a download's reply, a stored file's bytes)
// and shared read-only by every App and thread in it, with the PNG the store writes for them.
// The Apps of one simulation download and load the same pictures; each would otherwise decode
// and encode the same bytes again.
//
// Keyed by the whole input, byte for byte (ProcessCache): bytes that changed are decoded again.
// A picture that cannot be decoded is not kept: every caller decodes it and gets the error.
// Callers that change a texture get one of their own (decodeCopy). Safe from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/Texture.h"

class SharedPicture {
public:
    explicit SharedPicture(qb::TexturePtr decoded) : picture_(std::move(decoded)) {}
    SharedPicture(const SharedPicture&) = delete;
    SharedPicture& operator=(const SharedPicture&) = delete;

    const qb::Texture& picture() const { return *picture_; }

    // The picture as PNG (empty with *error when it cannot be encoded). Made by the first caller;
    // a caller that comes while it is made waits for it. Callers on worker threads only: it
    // takes as long as the encoding.
    // *made: whether this call did the encoding.
    std::shared_ptr<const std::vector<std::uint8_t>> png(std::string* error, bool* made = nullptr) const;
    bool pngMade() const;

private:
    qb::TexturePtr picture_;
    mutable std::mutex mutex_;
    mutable std::condition_variable made_;
    mutable bool encoding_ = false, done_ = false;
    mutable std::shared_ptr<const std::vector<std::uint8_t>> png_;
    mutable std::string error_;
};

namespace SharedPictures {

// The picture the bytes hold, decoded now or earlier in the process; null with *error when
// they hold none. *decoded: whether this call ran the decoder.
std::shared_ptr<const SharedPicture> decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                                            bool* decoded = nullptr);
// A texture of the caller's own, with the pixels of decode(bytes).
qb::TexturePtr decodeCopy(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

std::size_t kept();  // inputs whose picture is kept
void clear();

}  // namespace SharedPictures
