#pragma once
// A sound loaded into memory from a WAV or OGG file (or bytes holding one), decoded for the
// process's output. Its length is exact: the decoded sample frames over the output's rate. A
// clip that cannot be loaded is not made (null), with the reason logged.
#include <cstddef>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace spdlog {
class logger;
}

namespace qb {

class AudioOutput;

class AudioClip {
public:
    static std::shared_ptr<AudioClip> load(const std::string& path, spdlog::logger& log);
    static std::shared_ptr<AudioClip> fromMemory(std::string name, const void* data, std::size_t size,
                                                 spdlog::logger& log);
    // A clip of a given length that makes no sound (for scenes without sound files).
    static std::shared_ptr<AudioClip> silent(std::string name, double seconds);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    double length() const { return length_; }  // seconds
    Mix_Chunk* chunk() const { return chunk_; }

private:
    AudioClip() = default;
    static std::shared_ptr<AudioClip> wrap(std::string name, Mix_Chunk* chunk, std::shared_ptr<AudioOutput> out);

    std::string name_;
    double length_ = 0;
    Mix_Chunk* chunk_ = nullptr;
    std::shared_ptr<AudioOutput> output_;  // the decoded chunk belongs to the open output
};

}  // namespace qb
