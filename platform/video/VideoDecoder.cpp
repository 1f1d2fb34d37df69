/*
 * Opens a video through the FFmpeg libraries and hands out its pictures one at a time. openFile()
 * and openBytes() both end in openInput(), which picks the picture stream and starts its decoder;
 * openBytes() first sets the demuxer up to read from memory. After that advance() feeds packets to
 * the decoder until a picture lies in frame_, and convertInto() turns that picture into RGBA, so
 * it has to run before the next advance(). Opening drops the previous video, and a failed open
 * goes through fail(), which releases whatever was already allocated.
 */
#include "platform/video/VideoDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace qb {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

constexpr int kIoBufferBytes = 64 * 1024;

}  // namespace

// A video held in memory, read by the demuxer through its own I/O callbacks.
struct VideoDecoder::Memory {
    std::vector<std::uint8_t> bytes;
    // Read position, kept within 0..bytes.size() by read() and seek(); the unsigned subtraction in
    // read() relies on that.
    std::size_t at = 0;

    // Copies at most what is left: with 100 bytes, a position of 90 and a request for 64, it
    // returns 10. The end has to be reported as AVERROR_EOF, not as a count of 0.
    static int read(void* opaque, std::uint8_t* buf, int size) {
        auto* m = static_cast<Memory*>(opaque);
        const std::size_t left = m->bytes.size() - m->at;
        if (left == 0) return AVERROR_EOF;
        const std::size_t n = std::min(left, static_cast<std::size_t>(size));
        std::memcpy(buf, m->bytes.data() + m->at, n);
        m->at += n;
        return static_cast<int>(n);
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* m = static_cast<Memory*>(opaque);
        const auto size = static_cast<std::int64_t>(m->bytes.size());
        // A size query, not a move: it answers with the length and leaves the position alone.
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t to = offset;
        // AVSEEK_FORCE is only a hint that may be or-ed into whence, so it is masked off before
        // the comparison.
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: break;
            case SEEK_CUR: to = static_cast<std::int64_t>(m->at) + offset; break;
            case SEEK_END: to = size + offset; break;
            default: return -1;
        }
        // Landing exactly on the end is allowed, and the next read() then reports the end of file.
        // A refused seek leaves the position as it was.
        if (to < 0 || to > size) return -1;
        m->at = static_cast<std::size_t>(to);
        return to;
    }
};

VideoDecoder::VideoDecoder() {
    // The library's own messages go to stderr from any thread and name no App; the reason of a
    // refusal is in error(), which the player logs.
    static std::once_flag quiet;
    // The log level belongs to the whole process, so it is set once however many decoders are
    // made.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}
VideoDecoder::~VideoDecoder() { close(); }

// Works on a decoder in any state, half opened or already closed, because the free functions
// accept null and each pointer is cleared. error_ is left alone so that fail() can report after
// closing; the open functions clear it themselves.
void VideoDecoder::close() {
    sws_freeContext(sws_);
    sws_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    // The demuxer goes before the I/O context it reads through, and memory_ goes last because that
    // context holds a raw pointer to it.
    avformat_close_input(&format_);
    if (io_) {
        // With custom I/O the library leaves the buffer to its user. It is taken from io_ and not
        // remembered from openBytes(), since the library may have replaced it meanwhile.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    memory_.reset();
    stream_ = -1;
    width_ = height_ = 0;
    frameTimeNs_ = 0;
    haveFirstPts_ = false;
    draining_ = false;
}

bool VideoDecoder::fail(std::string why) {
    close();
    error_ = std::move(why);
    return false;
}

bool VideoDecoder::openFile(const std::string& path, int threads) {
    close();
    error_.clear();
    if (path.empty()) return fail("no file named");
    // "file:" keeps the name a name: without it "concat:", "subfile," and the like would be
    // read as protocols.
    return openInput("file:" + path, threads);
}

bool VideoDecoder::openBytes(std::vector<std::uint8_t> bytes, int threads) {
    close();
    error_.clear();
    if (bytes.empty()) return fail("the video is empty");
    memory_ = std::make_unique<Memory>();
    memory_->bytes = std::move(bytes);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return fail("out of memory");
    // From here on io_ holds the buffer and close() frees it; only when this call fails must the
    // buffer be freed by hand. The 0 makes the context read-only, hence no write callback.
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, memory_.get(), &Memory::read, nullptr, &Memory::seek);
    if (!io_) {
        av_free(buffer);
        return fail("out of memory");
    }
    format_ = avformat_alloc_context();
    if (!format_) return fail("out of memory");
    format_->pb = io_;
    // Tells the library that pb is ours, so closing the format does not close it too.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return openInput("", threads);
}

// The division rounds up: 1280 x 720 is 921600 pixels, exactly 4 shares of 230400, so 4 threads,
// while 641 x 360 already asks for 2. Negative sides count as 0, and cores may be 0, which
// hardware_concurrency() returns when it cannot tell; the result is still at least 1.
int VideoDecoder::threadsFor(int w, int h, unsigned cores) {
    const long long pixels = static_cast<long long>(std::max(w, 0)) * std::max(h, 0);
    const long long perThread = 640 * 360;
    const long long wanted = std::max(1LL, (pixels + perThread - 1) / perThread);
    return static_cast<int>(std::min({wanted, 8LL, static_cast<long long>(std::max(cores, 1u))}));
}

// An empty url means the bytes behind format_->pb. For a file format_ is still null here and
// avformat_open_input() allocates it.
bool VideoDecoder::openInput(const std::string& url, int threads) {
    AVDictionary* options = nullptr;
    // Whatever the container says, nothing but the file itself (or the memory) is read.
    av_dict_set(&options, "protocol_whitelist", url.empty() ? "" : "file", 0);
    int rc = avformat_open_input(&format_, url.empty() ? nullptr : url.c_str(), nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        format_ = nullptr;  // freed by the failed open
        return fail("not a video: " + avError(rc));
    }
    if ((rc = avformat_find_stream_info(format_, nullptr)) < 0) return fail("not a video: " + avError(rc));
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return fail(stream_ == AVERROR_DECODER_NOT_FOUND ? "no decoder for its pictures" : "no picture stream");
    AVStream* st = format_->streams[stream_];
    const int w = st->codecpar->width, h = st->codecpar->height;
    // Checked before the decoder is set up. The limit also keeps the later size arithmetic small:
    // a row is at most 4096 * 4 = 16384 bytes.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return fail("picture size " + std::to_string(w) + "x" + std::to_string(h) + " outside 1.." + std::to_string(kMaxSide));
    // Asks the demuxer to drop the other streams early. advance() still compares the stream index,
    // as a demuxer may deliver them anyway.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;

    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_) return fail("out of memory");
    if ((rc = avcodec_parameters_to_context(codec_, st->codecpar)) < 0) return fail("bad codec parameters: " + avError(rc));
    codec_->thread_count = threads > 0 ? threads : threadsFor(w, h, std::thread::hardware_concurrency());
    // Gives the decoder the unit of the packets' timestamps.
    codec_->pkt_timebase = st->time_base;
    if ((rc = avcodec_open2(codec_, decoder, nullptr)) < 0) return fail("the decoder does not open: " + avError(rc));
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return fail("out of memory");
    width_ = w;
    height_ = h;
    // The average rate is preferred and the stream's base rate is the fallback. The length is the
    // inverse in nanoseconds: 30000/1001 gives 33366667.
    AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) frameNs_ = av_rescale(1'000'000'000, rate.den, rate.num);
    return true;
}

// Asks the decoder for a picture first and reads another packet only when it wants input, because
// one packet may yield no picture yet and others may still be buffered. Once the end is reached,
// further calls keep returning false until rewind().
bool VideoDecoder::advance() {
    if (!codec_) return false;
    for (;;) {
        int rc = avcodec_receive_frame(codec_, frame_);
        if (rc == 0) {
            // convertInto() reads the frame with the size fixed at opening, so a frame of another
            // size must not get through.
            if (frame_->width != width_ || frame_->height != height_) {
                error_ = "the picture size changed in the middle of the video";
                return false;
            }
            const AVStream* st = format_->streams[stream_];
            std::int64_t pts = frame_->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                // Without a timestamp the first picture is at 0 and a later one follows its
                // predecessor by one frame length.
                frameTimeNs_ = haveFirstPts_ ? frameTimeNs_ + frameNs_ : 0;
                haveFirstPts_ = true;
                firstPts_ = 0;
                return true;
            }
            if (!haveFirstPts_) {
                firstPts_ = pts;
                haveFirstPts_ = true;
            }
            // Times count from the first picture, not from the container's zero: in units of
            // 1/90000 s, a first stamp of 9000 and a current one of 12600 give 3600 units, or
            // 40000000 ns. A stamp before the first is held at 0.
            frameTimeNs_ = std::max<std::int64_t>(0, av_rescale_q(pts - firstPts_, st->time_base, AVRational{1, 1'000'000'000}));
            return true;
        }
        if (rc == AVERROR_EOF) return false;
        if (rc != AVERROR(EAGAIN)) {
            error_ = "the pictures do not decode: " + avError(rc);
            return false;
        }
        if (draining_) return false;
        rc = av_read_frame(format_, packet_);
        if (rc < 0) {
            if (rc != AVERROR_EOF) error_ = "the video does not read to its end: " + avError(rc);
            // Pictures still inside the decoder are delivered after the last packet, and after a
            // read error too. So error_ may be set while advance() goes on returning true; it
            // matters once false comes back. The null packet starts this draining.
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            rc = avcodec_send_packet(codec_, packet_);
            // A broken packet loses its pictures, not the video.
            (void)rc;
        }
        av_packet_unref(packet_);
    }
}

void VideoDecoder::convertInto(Texture& into) {
    if (!codec_ || !frame_->data[0]) return;
    if (into.width() != width_ || into.height() != height_) into.resize(width_, height_);
    // Keeps the scaler while size and pixel format stay the same and replaces it when the decoder
    // switches format.
    sws_ = sws_getCachedContext(sws_, width_, height_, static_cast<AVPixelFormat>(frame_->format), width_, height_,
                                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    std::uint8_t* dst[4] = {into.data(), nullptr, nullptr, nullptr};
    int stride[4] = {width_ * 4, 0, 0, 0};
    sws_scale(sws_, frame_->data, frame_->linesize, 0, height_, dst, stride);
    into.touch();
}

bool VideoDecoder::rewind() {
    if (!codec_) return false;
    // A stream need not start at 0, so its own start time is the target. The backward flag lets
    // the seek land on a key frame at or before it, from which decoding can start.
    const int rc = av_seek_frame(format_, stream_, format_->streams[stream_]->start_time == AV_NOPTS_VALUE
                                                       ? 0
                                                       : format_->streams[stream_]->start_time,
                                 AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        error_ = "the video does not rewind: " + avError(rc);
        return false;
    }
    // Throws away buffered pictures and ends draining, so the decoder accepts packets again.
    // Clearing haveFirstPts_ below makes the next picture time 0 again.
    avcodec_flush_buffers(codec_);
    draining_ = false;
    haveFirstPts_ = false;
    frameTimeNs_ = 0;
    error_.clear();
    return true;
}

}  // namespace qb
