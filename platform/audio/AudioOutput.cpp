#include "platform/audio/AudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include "platform/runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qb {

namespace {
constexpr int kMaxChannels = 512;

std::mutex gMutex;     // the shared output and the driver setting
std::mutex gSdlMutex;  // opening and closing SDL's audio
std::weak_ptr<AudioOutput> gOutput;
std::string gDriver;

int toMixerVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

void AudioOutput::setDriver(std::string name) {
    std::lock_guard<std::mutex> lock(gMutex);
    gDriver = std::move(name);
}

// The output is the process's, opened by whichever App asks first: what the opening finds goes
// to the process's own log ("audio"), so that no App's log depends on which App came first (a
// simulation's Apps run their frames on several threads).
spdlog::logger& AudioOutput::processLog() {
    static const std::shared_ptr<spdlog::logger> log = [] {
        const char* env = std::getenv("QUIZBINGO_LOG_LEVEL");
        return makeAppLogger("audio", parseLogLevel(env ? env : "", spdlog::level::warn));
    }();
    return *log;
}

std::shared_ptr<AudioOutput> AudioOutput::acquire() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (auto out = gOutput.lock()) return out;
    std::shared_ptr<AudioOutput> out(new AudioOutput());
    if (!out->open(processLog())) return nullptr;
    gOutput = out;
    return out;
}

bool AudioOutput::open(spdlog::logger& log) {
    std::lock_guard<std::mutex> lock(gSdlMutex);
    std::vector<std::string> tries;
    if (const char* env = std::getenv("SDL_AUDIODRIVER"); env && *env) tries.emplace_back(env);
    else if (!gDriver.empty()) tries.push_back(gDriver);
    else tries.emplace_back();  // SDL's choice
    if (tries.front() != "dummy") tries.emplace_back("dummy");

    for (const auto& name : tries) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, name.empty() ? nullptr : name.c_str());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log.info("Audio driver {} could not start: {}", name.empty() ? "(default)" : name, SDL_GetError());
            continue;
        }
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            log.info("Audio output on {} could not open: {}", name.empty() ? "(default)" : name, Mix_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            continue;
        }
        Mix_Init(MIX_INIT_OGG);
        Uint16 format = 0;
        Mix_QuerySpec(&frequency_, &format, &channels_);
        bytesPerFrame_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels_;
        const char* used = SDL_GetCurrentAudioDriver();
        driver_ = used ? used : name;
        busy_.assign(static_cast<std::size_t>(Mix_AllocateChannels(32)), false);
        log.debug("Audio output open on {} at {} Hz", driver_, frequency_);
        opened_ = true;
        return true;
    }
    log.error("No audio output could be opened; sounds are silent");
    return false;
}

AudioOutput::~AudioOutput() {
    if (!opened_) return;
    std::lock_guard<std::mutex> lock(gSdlMutex);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioOutput::freeChannel() {
    for (std::size_t i = 0; i < busy_.size(); ++i)
        if (!busy_[i]) return static_cast<int>(i);
    const int now = static_cast<int>(busy_.size());
    if (now >= kMaxChannels) return -1;
    const int grown = Mix_AllocateChannels(std::min(kMaxChannels, now * 2));
    busy_.resize(static_cast<std::size_t>(grown), false);
    return grown > now ? now : -1;
}

int AudioOutput::play(Mix_Chunk* chunk, bool loop, float volume) {
    if (!chunk) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    const int ch = freeChannel();
    if (ch < 0) return -1;
    busy_[static_cast<std::size_t>(ch)] = true;
    Mix_Volume(ch, toMixerVolume(volume));
    // The channel is ours until halt(), even when the mixer finishes the sound sooner (or cannot
    // play it), so that a late halt never cuts another sound.
    (void)Mix_PlayChannel(ch, chunk, loop ? -1 : 0);
    return ch;
}

void AudioOutput::setVolume(int channel, float volume) {
    if (channel < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    Mix_Volume(channel, toMixerVolume(volume));
}

void AudioOutput::halt(int channel) {
    if (channel < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    Mix_HaltChannel(channel);
    if (static_cast<std::size_t>(channel) < busy_.size()) busy_[static_cast<std::size_t>(channel)] = false;
}

int AudioOutput::mixerVolume(int channel) const {
    if (channel < 0) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    return Mix_Volume(channel, -1);
}

}  // namespace qb
