/*
 * Turns 20 ms frames of mono sound into Opus packets and back, and evens out the uneven arrival of
 * packets. Incoming packets go through JitterBuffer::push(); due() releases them on a 20 ms clock
 * with an empty packet in place of a missing one, which Decoder::decode() fills with concealed
 * sound. Capture sources fill frames from a computed tone, a WAV file or an SDL device. Sinks
 * either keep statistics per speaker or collect samples until flush() mixes them for an SDL
 * device.
 */
#include "platform/voice/VoiceAudio.h"

#include <SDL.h>
#include <opus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace qb::voice {

Encoder::Encoder(int bitrate) {
    int err = 0;
    enc_ = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &err);
    if (err != OPUS_OK) {
        // A null encoder makes ok() false and encode() return an empty packet.
        enc_ = nullptr;
        return;
    }
    opus_encoder_ctl(enc_, OPUS_SET_BITRATE(bitrate));
}

Encoder::~Encoder() {
    if (enc_) opus_encoder_destroy(enc_);
}

std::vector<std::uint8_t> Encoder::encode(std::span<const std::int16_t> frame) {
    if (!enc_ || frame.size() != static_cast<std::size_t>(kFrameSamples)) return {};
    std::vector<std::uint8_t> out(1275);
    const int n = opus_encode(enc_, frame.data(), kFrameSamples, out.data(), static_cast<opus_int32>(out.size()));
    if (n <= 0) return {};
    // The vector was sized as the upper limit for opus_encode(); n is what it really wrote.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Decoder::Decoder() {
    int err = 0;
    dec_ = opus_decoder_create(kSampleRate, 1, &err);
    if (err != OPUS_OK) dec_ = nullptr;
}

Decoder::~Decoder() {
    if (dec_) opus_decoder_destroy(dec_);
}

// Leaves exactly kFrameSamples samples in out whatever happens, silence on failure, so the caller
// can play the result either way.
bool Decoder::decode(std::span<const std::uint8_t> packet, std::vector<std::int16_t>& out) {
    out.assign(kFrameSamples, 0);
    if (!dec_) return false;
    // Null data asks Opus to invent a frame from the sound before it, which hides a lost packet.
    const int n = opus_decode(dec_, packet.empty() ? nullptr : packet.data(), static_cast<opus_int32>(packet.size()), out.data(),
                              kFrameSamples, 0);
    // A valid packet of another length is refused too: 10 ms would give 480 samples, not 960.
    if (n != kFrameSamples) {
        out.assign(kFrameSamples, 0);
        return false;
    }
    return true;
}

// Widens the 16-bit sequence number so that the map stays in order when it wraps. A second packet
// with a number still waiting replaces the first.
void JitterBuffer::push(std::uint16_t seq, std::vector<std::uint8_t> payload, double now) {
    std::uint32_t u;
    if (!haveBase_) {
        // Starts one full cycle up, so a packet older than the first one does not fall below 0:
        // after a first 0, stored as 65536, a late 65535 becomes 65535.
        u = 0x10000u + seq;
        haveBase_ = true;
    } else {
        // The signed 16-bit difference picks the nearest number in either direction: after 65535,
        // a 0 gives +1 and not -65535.
        const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(seq - static_cast<std::uint16_t>(lastUnwrapped_)));
        u = static_cast<std::uint32_t>(static_cast<std::int64_t>(lastUnwrapped_) + delta);
    }
    if (u > lastUnwrapped_ || frames_.empty()) lastUnwrapped_ = std::max(lastUnwrapped_, u);
    if (playing_ && u < next_) {
        ++late_;
        return;
    }
    if (frames_.size() >= 50) frames_.erase(frames_.begin());  // a second of audio waits at most
    frames_[u] = std::move(payload);
    if (firstAt_ < 0) firstAt_ = now;
}

// The margin keeps the bound below the tolerances due() compares with, whatever the rounding.
double JitterBuffer::wakeAt() const {
    constexpr double kMargin = 1e-6;
    if (playing_) return nextAt_ - kMargin;
    if (frames_.empty()) return std::numeric_limits<double>::infinity();
    // Enough is waiting already, so due() would start playback at any time.
    if (static_cast<double>(frames_.size()) * kFrameSeconds >= depth_ - 1e-9) return -std::numeric_limits<double>::infinity();
    return firstAt_ + depth_ - kMargin;
}

std::vector<std::vector<std::uint8_t>> JitterBuffer::due(double now) {
    std::vector<std::vector<std::uint8_t>> out;
    if (!playing_) {
        if (frames_.empty()) return out;
        // With a depth of 0.04, two frames are enough. The small tolerance keeps a rounding error
        // in the product from delaying the start.
        const bool deep = static_cast<double>(frames_.size()) * kFrameSeconds >= depth_ - 1e-9;
        if (!deep && now - firstAt_ < depth_ - 1e-9) return out;
        playing_ = true;
        next_ = frames_.begin()->first;
        nextAt_ = now;
    }
    // A client that stalled does not play out the backlog at once: it skips to the present.
    if (now - nextAt_ > 10 * kFrameSeconds) nextAt_ = now;
    // A call that comes late returns several packets: 0.1 s behind, the slots at -100, -80, -60,
    // -40, -20 and 0 ms give up to 6.
    while (playing_ && nextAt_ <= now + 1e-9) {
        if (frames_.empty()) {
            playing_ = false;
            // Back to the waiting state: the next push() sets firstAt_ anew, and the buffer fills
            // to its depth again before playing.
            firstAt_ = -1;
            break;
        }
        auto it = frames_.find(next_);
        if (it != frames_.end()) {
            out.push_back(std::move(it->second));
            frames_.erase(it);
        } else if (frames_.begin()->first < next_) {
            frames_.erase(frames_.begin());
            continue;
        } else {
            out.emplace_back();  // lost: the decoder conceals it
        }
        ++next_;
        nextAt_ += kFrameSeconds;
    }
    return out;
}

// n_ runs on across calls, so the wave continues without a click at frame borders. The amplitude
// must stay within 0..1, or the samples no longer fit 16 bits.
bool ToneSource::read(std::span<std::int16_t> frame) {
    for (auto& s : frame) {
        const double t = static_cast<double>(n_++) / kSampleRate;
        s = static_cast<std::int16_t>(std::lround(amplitude_ * 32767.0 * std::sin(2 * std::numbers::pi * hz_ * t)));
    }
    return true;
}

FileSource::FileSource(const std::string& path, bool loop) : loop_(loop) {
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) return;
    SDL_AudioCVT cvt;
    // 0 means that no conversion is needed and is as good as 1; only a negative result is a
    // failure.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, kSampleRate) >= 0) {
        // SDL converts in place, so the buffer needs room for the largest intermediate stage, len
        // * len_mult bytes.
        std::vector<Uint8> work(static_cast<std::size_t>(len) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
        std::copy(buf, buf + len, work.begin());
        cvt.buf = work.data();
        cvt.len = static_cast<int>(len);
        if (SDL_ConvertAudio(&cvt) == 0) {
            samples_.resize(static_cast<std::size_t>(cvt.len_cvt) / 2);
            std::memcpy(samples_.data(), work.data(), samples_.size() * 2);
        }
    }
    SDL_FreeWAV(buf);
}

// Played once, a file of 1000 samples gives a full frame, then 40 samples followed by 920 zeros,
// then false.
bool FileSource::read(std::span<std::int16_t> frame) {
    // A file played to its end has nothing more to say.
    if (!loop_ && pos_ >= samples_.size()) return false;
    for (auto& s : frame) {
        if (pos_ >= samples_.size()) {
            if (!loop_ || samples_.empty()) {
                s = 0;
                continue;
            }
            pos_ = 0;
        }
        s = samples_[pos_++];
    }
    return true;
}

double rmsLevel(std::span<const std::int16_t> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (auto s : samples) sum += static_cast<double>(s) * s;
    // Divided by 32768, the largest magnitude of a 16-bit sample, so the level stays within 0..1.
    return std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
}

double estimateFrequency(std::span<const std::int16_t> samples) {
    if (samples.size() < 2) return 0;
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    if (crossings < 2) return 0;
    // Whole periods between the first and last crossing are counted, so partial waves at the edges
    // do no harm: crossings at samples 100, 200 and 300 give 2 * 48000 / 200 = 480 Hz.
    return static_cast<double>(crossings - 1) * kSampleRate / static_cast<double>(last - first);
}

void CountingSink::play(const std::string&, const std::string& account, std::span<const std::int16_t> frame, double now) {
    Stream& s = streams_[account];
    ++s.frames;
    if (rmsLevel(frame) > 0.01) ++s.loudFrames;
    s.recent.insert(s.recent.end(), frame.begin(), frame.end());
    // Trims from the front: at 48960 samples the oldest 960 go.
    if (s.recent.size() > static_cast<std::size_t>(kSampleRate))
        s.recent.erase(s.recent.begin(), s.recent.begin() + static_cast<std::ptrdiff_t>(s.recent.size() - kSampleRate));
    s.lastAt = now;
}

// Null for an account that has played nothing. The pointer stays valid while later frames arrive,
// since map entries do not move.
const CountingSink::Stream* CountingSink::stream(const std::string& account) const {
    auto it = streams_.find(account);
    return it == streams_.end() ? nullptr : &it->second;
}

std::uint64_t CountingSink::totalFrames() const {
    std::uint64_t n = 0;
    for (auto& [k, s] : streams_) n += s.frames;
    return n;
}

namespace {
SDL_AudioDeviceID openDevice(const char* name, bool capture) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kFrameSamples;
    SDL_AudioSpec have{};
    // No callback is set, so samples pass through SDL's queue. With no changes allowed, SDL
    // converts to this format itself if the hardware differs.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, capture ? 1 : 0, &want, &have, 0);
    // SDL opens devices paused.
    if (id) SDL_PauseAudioDevice(id, 0);
    return id;
}
}  // namespace

SdlCaptureDevice::SdlCaptureDevice(const char* name) : device_(openDevice(name, true)) {}
SdlCaptureDevice::~SdlCaptureDevice() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool SdlCaptureDevice::read(std::span<std::int16_t> frame) {
    // Takes a whole frame or nothing; a partial one stays queued for the next call.
    if (!device_ || SDL_GetQueuedAudioSize(device_) < frame.size_bytes()) return false;
    return SDL_DequeueAudio(device_, frame.data(), static_cast<Uint32>(frame.size_bytes())) == frame.size_bytes();
}

SdlPlaybackDevice::SdlPlaybackDevice(const char* name) : device_(openDevice(name, false)) {}
SdlPlaybackDevice::~SdlPlaybackDevice() {
    if (device_) SDL_CloseAudioDevice(device_);
}

void SdlPlaybackDevice::play(const std::string&, const std::string& account, std::span<const std::int16_t> frame, double) {
    auto& q = pending_[account];
    q.insert(q.end(), frame.begin(), frame.end());
}

// Adds the speakers sample by sample, a shorter queue counting as silence past its end. The queues
// are emptied even without a device, so they do not grow.
void SdlPlaybackDevice::flush(double) {
    std::size_t n = 0;
    for (auto& [k, q] : pending_) n = std::max(n, q.size());
    if (n == 0) return;
    std::vector<std::int32_t> mix(n, 0);
    for (auto& [k, q] : pending_) {
        for (std::size_t i = 0; i < q.size(); ++i) mix[i] += q[i];
        q.clear();
    }
    std::vector<std::int16_t> out(n);
    // The sum is held in 32 bits and limited only here: 30000 + 10000 becomes 32767 instead of
    // wrapping to a negative value.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(std::clamp(mix[i], -32768, 32767));
    if (device_) SDL_QueueAudio(device_, out.data(), static_cast<Uint32>(out.size() * 2));
}

}  // namespace qb::voice
