// A spoken-comment bundle as it comes from the content server: any bytes, read under small
// limits so that the fuzzer reaches them.
#include <cstddef>
#include <cstdint>
#include <span>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "match/VoicesBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static spdlog::logger log("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
    VoicesBundleLimits limits;
    limits.maxBundleBytes = 1u << 20;
    limits.maxEntries = 32;
    limits.maxManifestBytes = 16u << 10;
    limits.maxClipBytes = 256u << 10;
    limits.maxTotalBytes = 1u << 20;
    limits.maxClipsPerList = 8;
    auto bundle = VoicesBundle::open(std::span<const std::uint8_t>(data, size), "fuzz", log, limits);
    if (bundle) (void)bundle->clips("correctAnswerVoices");
    return 0;
}
