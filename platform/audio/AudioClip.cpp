/*
 * Builds clips from a file, from bytes in memory, or as silence of a given length. Both decoding
 * paths acquire the output first, because the mixer converts samples to the format of the open
 * device, and end in wrap(), which takes over the chunk and measures it.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/audio/AudioOutput.h"

namespace qb {


std::shared_ptr<AudioClip> AudioClip::wrap(std::string name, Mix_Chunk* chunk, std::shared_ptr<AudioOutput> out) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->chunk_ = chunk;
    const int frameBytes = out->bytesPerFrame();
    // Length comes from the decoded size: at 44100 Hz with 4 bytes a frame, 176400 bytes are 44100
    // frames, or 1 s.
    if (frameBytes > 0 && out->frequency() > 0)
        clip->length_ = static_cast<double>(chunk->alen / static_cast<Uint32>(frameBytes)) / out->frequency();
    clip->output_ = std::move(out);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::load(const std::string& path, spdlog::logger& log) {
    auto out = AudioOutput::acquire();
    if (!out) {
        log.error("Audio clip {} not loaded: no audio output", path);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        log.error("Audio clip {} could not be opened: {}", path, SDL_GetError());
        return nullptr;
    }
    // The 1 hands rw to the mixer, which closes it on failure as well.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) {
        log.error("Audio clip {} could not be decoded: {}", path, Mix_GetError());
        return nullptr;
    }
    return wrap(std::filesystem::path(path).stem().string(), chunk, std::move(out));
}

std::shared_ptr<AudioClip> AudioClip::fromMemory(std::string name, const void* data, std::size_t size,
                                                 spdlog::logger& log) {
    auto out = AudioOutput::acquire();
    if (!out) {
        log.error("Audio clip {} not loaded: no audio output", name);
        return nullptr;
    }
    // The upper bound keeps the cast to int below from overflowing.
    if (!data || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
        log.error("Audio clip {} could not be decoded: no data", name);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        log.error("Audio clip {} could not be decoded: {}", name, Mix_GetError());
        return nullptr;
    }
    return wrap(std::move(name), chunk, std::move(out));
}

std::shared_ptr<AudioClip> AudioClip::silent(std::string name, double seconds) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    // A NaN, infinite or negative length becomes 0.
    clip->length_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return clip;
}

AudioClip::~AudioClip() {
    // Runs before output_ is destroyed, so the mixer is still open when the chunk is freed.
    if (chunk_) Mix_FreeChunk(chunk_);
}

}  // namespace qb
