#pragma once
// The process's sound output: SDL2_mixer, opened when the first clip or source needs it and
// closed when the last one lets go. Every App of the process shares it (the sound card is one).
//
// The driver is $SDL_AUDIODRIVER when set, else the one named by setDriver(), else SDL's
// default; when that cannot be opened the output falls back to SDL's "dummy" driver, which
// plays into nothing, so headless runs and tests need no sound card. What a source reports
// (playing, position) never depends on the output: it follows the App's game clock.
//
// All calls are made on the threads that step Apps; a mutex keeps Apps on different threads
// apart. What opening the output found (a driver that failed, the fallback) is logged in the
// process's own log, never in the App that happened to ask first.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace spdlog {
class logger;
}

namespace qb {

class AudioOutput {
public:
    // The shared output, opened on first use; null when no driver at all could be opened
    // (logged in processLog()), in which case sources still keep their state but make no sound.
    static std::shared_ptr<AudioOutput> acquire();
    // Where the opening of the output is logged: the process's, not an App's.
    static spdlog::logger& processLog();
    // The driver to try first when $SDL_AUDIODRIVER is not set ("dummy" for headless runs).
    static void setDriver(std::string name);

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    const std::string& driver() const { return driver_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }        // speaker channels of the output
    int bytesPerFrame() const { return bytesPerFrame_; }

    // Mixer channels, each owned by one playing sound. Null chunk: a silent clip, no channel.
    // Returns the channel, or -1 when none is free (the sound is then not heard).
    int play(Mix_Chunk* chunk, bool loop, float volume);
    void setVolume(int channel, float volume);
    void halt(int channel);
    int mixerVolume(int channel) const;  // 0..128 as the mixer holds it, -1 for no channel

private:
    AudioOutput() = default;
    bool open(spdlog::logger& log);
    int freeChannel();

    mutable std::mutex mutex_;
    bool opened_ = false;
    std::string driver_;
    int frequency_ = 0;
    int channels_ = 0;
    int bytesPerFrame_ = 0;
    std::vector<bool> busy_;
};

}  // namespace qb
