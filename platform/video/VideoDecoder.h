#pragma once
// Decodes the pictures of one video file (or of a video held in memory) frame by frame, on the
// caller's thread, into RGBA textures. The sound track, if any, is skipped.
//
// Errors: nothing throws. An open that fails (not a video, no picture stream, an unknown codec,
// a picture larger than kMaxSide on a side) returns false with the reason in error(); a read
// or decode error in the middle ends the video there (next() returns false, error() tells).
// Local files are opened through the plain file protocol only, so a name can never make the
// demuxer reach the network or another protocol.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Texture.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVIOContext;
struct SwsContext;

namespace qb {

class VideoDecoder {
public:
    static constexpr int kMaxSide = 4096;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // threads: decoder threads; 0 chooses them from the picture size (threadsFor).
    bool openFile(const std::string& path, int threads = 0);
    bool openBytes(std::vector<std::uint8_t> bytes, int threads = 0);
    void close();
    // Decoder threads for pictures of w x h on a machine of `cores`: one for every 640 x 360
    // pixels, at most 8 and at most the cores. The codec's own choice is a thread per core, each
    // with its own buffers, which for the game's small videos costs more to start and to stop
    // than the decoding itself.
    static int threadsFor(int w, int h, unsigned cores);
    bool isOpen() const { return codec_ != nullptr; }
    const std::string& error() const { return error_; }

    int width() const { return width_; }
    int height() const { return height_; }
    // One frame's length from the stream's frame rate (0.04 s when it gives none).
    std::int64_t frameDurationNs() const { return frameNs_; }

    // Decodes the next picture; its time from the video's start is frameTimeNs(). False at the
    // end of the video or on an error (error() is then not empty).
    bool advance();
    std::int64_t frameTimeNs() const { return frameTimeNs_; }
    // The picture advance() decoded, as RGBA at the video's size.
    void convertInto(Texture& into);
    // Back to the first picture (advance() decodes it again).
    bool rewind();

private:
    bool openInput(const std::string& url, int threads);
    bool fail(std::string why);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVIOContext* io_ = nullptr;
    SwsContext* sws_ = nullptr;
    struct Memory;
    std::unique_ptr<Memory> memory_;
    int stream_ = -1;
    int width_ = 0, height_ = 0;
    std::int64_t frameNs_ = 40'000'000;
    std::int64_t frameTimeNs_ = 0;
    std::int64_t firstPts_ = 0;
    bool haveFirstPts_ = false;
    bool draining_ = false;
    std::string error_;
};

}  // namespace qb
