// A spoken-comment bundle as it comes from the content server: any bytes, read under small
// limits so that the fuzzer reaches them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "match/VoicesBundle.h"
#include "platform/audio/AudioOutput.h"

namespace {
spdlog::logger& quiet() {
    static spdlog::logger log("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
    return log;
}
}  // namespace

// One silent output for the whole run: clips decode to its format, and it is not opened again
// for every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static std::shared_ptr<qb::AudioOutput> output = qb::AudioOutput::acquire();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    spdlog::logger& log = quiet();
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
