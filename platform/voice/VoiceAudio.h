#pragma once
// The audio half of the voice client: the codec (48 kHz mono, 20 ms frames), the jitter buffer
// of one incoming stream, and the ends of the pipe: a capture source the client reads frames
// from and a playback sink it hands decoded frames to. Headless runs use a tone or a file as the
// source and a sink that counts and keeps what arrives; a window uses the SDL2 devices.
//
// Error policy: codec failures are reported by the return value (false, an empty packet or no
// samples) and never throw; a device that cannot be opened reports ok() false.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace qb::voice {

inline constexpr int kSampleRate = 48000;
inline constexpr int kFrameSamples = 960;  // 20 ms
inline constexpr double kFrameSeconds = 0.02;

class Encoder {
public:
    explicit Encoder(int bitrate = 24000);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    bool ok() const { return enc_ != nullptr; }
    // One frame of kFrameSamples samples; empty on failure.
    std::vector<std::uint8_t> encode(std::span<const std::int16_t> frame);

private:
    OpusEncoder* enc_ = nullptr;
};

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    // One frame; an empty packet conceals a lost one. False when the packet is not valid.
    bool decode(std::span<const std::uint8_t> packet, std::vector<std::int16_t>& out);

private:
    OpusDecoder* dec_ = nullptr;
};

// The frames of one speaker waiting to be played. Playback starts once `depth` seconds of
// audio wait (or the first frame has waited that long) and then takes one frame per 20 ms of
// the client's clock; a frame that has not come when its turn is due is concealed, one that
// comes after its turn is dropped. When nothing waits, playback stops and starts over with the
// next frame.
class JitterBuffer {
public:
    explicit JitterBuffer(double depth = 0.04) : depth_(depth) {}
    void push(std::uint16_t seq, std::vector<std::uint8_t> payload, double now);
    // The packets due by `now`, in order; an empty one stands for a lost frame.
    std::vector<std::vector<std::uint8_t>> due(double now);
    std::size_t waiting() const { return frames_.size(); }
    // No earlier than the first moment at which due() may return or change anything: before it,
    // a call can be skipped. Lowered only by push().
    double wakeAt() const;
    std::uint64_t late() const { return late_; }

private:
    double depth_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> frames_;  // by unwrapped sequence
    bool playing_ = false;
    std::uint32_t next_ = 0;
    double nextAt_ = 0;
    double firstAt_ = -1;
    bool haveBase_ = false;
    std::uint32_t lastUnwrapped_ = 0;
    std::uint64_t late_ = 0;
};

// Where the client takes the microphone's frames from.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Fills one frame; false when no frame is ready (a device that has not captured enough yet).
    virtual bool read(std::span<std::int16_t> frame) = 0;
};

// Where decoded frames go; one call per frame of one speaker.
class PlaybackSink {
public:
    virtual ~PlaybackSink() = default;
    virtual void play(const std::string& channel, const std::string& account, std::span<const std::int16_t> frame, double now) = 0;
    // After each service step: a device mixes and queues what the step played.
    virtual void flush(double /*now*/) {}
};

// A sine tone.
class ToneSource : public CaptureSource {
public:
    explicit ToneSource(double hz, double amplitude = 0.3) : hz_(hz), amplitude_(amplitude) {}
    bool read(std::span<std::int16_t> frame) override;

private:
    double hz_;
    double amplitude_;
    std::uint64_t n_ = 0;
};

// Samples of a file (any WAV SDL2 reads, converted to 48 kHz mono), looped or once; once played
// (or when the file could not be read) it gives no more frames.
class FileSource : public CaptureSource {
public:
    explicit FileSource(const std::string& path, bool loop = true);
    bool ok() const { return !samples_.empty(); }
    bool read(std::span<std::int16_t> frame) override;

private:
    std::vector<std::int16_t> samples_;
    std::size_t pos_ = 0;
    bool loop_;
};

// Counts and keeps what arrives, per speaker (by account name).
class CountingSink : public PlaybackSink {
public:
    struct Stream {
        std::uint64_t frames = 0;
        std::uint64_t loudFrames = 0;  // frames with an RMS level above silence
        std::vector<std::int16_t> recent;  // the last second of samples
        double lastAt = -1;
    };
    void play(const std::string& channel, const std::string& account, std::span<const std::int16_t> frame, double now) override;
    const std::map<std::string, Stream>& streams() const { return streams_; }
    const Stream* stream(const std::string& account) const;
    std::uint64_t totalFrames() const;

private:
    std::map<std::string, Stream> streams_;
};

// The frequency of the strongest tone in the samples, by counting rising zero crossings.
double estimateFrequency(std::span<const std::int16_t> samples);
double rmsLevel(std::span<const std::int16_t> samples);  // 0..1

// The SDL2 microphone and speaker, for a window's App. Capture reads what the device has
// recorded; playback mixes the frames of one step and queues them.
class SdlCaptureDevice : public CaptureSource {
public:
    explicit SdlCaptureDevice(const char* name = nullptr);
    ~SdlCaptureDevice() override;
    bool ok() const { return device_ != 0; }
    bool read(std::span<std::int16_t> frame) override;

private:
    std::uint32_t device_ = 0;
};

class SdlPlaybackDevice : public PlaybackSink {
public:
    explicit SdlPlaybackDevice(const char* name = nullptr);
    ~SdlPlaybackDevice() override;
    bool ok() const { return device_ != 0; }
    void play(const std::string& channel, const std::string& account, std::span<const std::int16_t> frame, double now) override;
    void flush(double now) override;

private:
    std::uint32_t device_ = 0;
    std::map<std::string, std::deque<std::int16_t>> pending_;  // per speaker, this step's frames
};

}  // namespace qb::voice
