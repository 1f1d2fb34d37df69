#pragma once
// A spoken-comment bundle as stored and served: a zip holding "manifest.json" and audio clips
// (WAV or Ogg). Data only: the manifest names the holder object and, per clip list, the entries
// of the zip that are its clips; nothing in a bundle is run.
//
//   {"object": "VoicesHolder", "language": "en",
//    "correctAnswerVoices": ["correct-1.wav", ...], "wrongAnswerVoices": [...], ...}
//
// Error policy: a bundle that is too large, not a zip, cut short, or whose manifest is missing,
// too large or not a JSON object is refused (null, the reason logged). Inside an accepted bundle,
// a list entry that names no entry of the zip, is too large or does not decode is a null clip
// (logged) that plays nothing; lists that are not arrays of texts are empty.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {
class AudioClip;
}
namespace spdlog {
class logger;
}

struct VoicesBundleLimits {
    std::size_t maxBundleBytes = 8u << 20;     // the zip file itself
    std::size_t maxEntries = 256;              // entries of the zip
    std::size_t maxManifestBytes = 64u << 10;  // the manifest, uncompressed
    std::size_t maxClipBytes = 4u << 20;       // one clip, uncompressed
    std::size_t maxTotalBytes = 32u << 20;     // everything read, uncompressed
    std::size_t maxClipsPerList = 64;
};

class VoicesBundle {
public:
    static constexpr std::string_view kManifestName = "manifest.json";

    // name: for log lines (the file or the link).
    static std::shared_ptr<VoicesBundle> open(std::span<const std::uint8_t> bytes, std::string_view name,
                                              spdlog::logger& log, const VoicesBundleLimits& limits = {});

    // The holder object's name in the manifest ("" when it names none).
    const std::string& objectName() const { return objectName_; }
    const std::string& language() const { return language_; }
    // The clips of one list in manifest order (empty for a list the manifest lacks).
    const std::vector<std::shared_ptr<qb::AudioClip>>& clips(std::string_view list) const;

private:
    std::string objectName_;
    std::string language_;
    std::map<std::string, std::vector<std::shared_ptr<qb::AudioClip>>, std::less<>> lists_;
};
