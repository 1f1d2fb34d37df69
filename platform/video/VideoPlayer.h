#pragma once
// A component that plays a video's pictures on the App's game clock: a video played at game
// time T shows its frame k (at time t_k in the file) from T + t_k on, however fast or slow the
// App steps; frames that fall between two App frames are decoded and passed over. Headless, the
// pictures are decoded as game time passes; a window shows them through the target image.
//
// - open(source, autoPlay): a local file (a relative path is under the persistent folder) or
//   an http or https link, which is fetched whole first (at most kMaxLinkBytes) and plays once
//   it has arrived. Any other scheme is refused.
// - play(), pause(), rewind() (to the first frame, keeping play or pause), isPlaying(),
//   finished() (the last frame's time has run out; stays true until a rewind or a new open),
//   hasFirstFrame().
// - mute(): the player's mute flag; audioMuted(): the mute of the sound now playing. Both are
//   kept for the callers: the player decodes pictures only and plays no sound.
// - Pictures: texture() (RGBA at the video's size), also set as the sprite of targetImage
//   when one is given.
//
// Errors: a source that cannot be opened (missing, not a video, too large, a failed fetch)
// is logged as an error, failed() is true and the player plays nothing; nothing throws. A
// video that breaks in the middle is logged and ends there.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/App.h"
#include "platform/ui/Texture.h"
#include "platform/video/VideoDecoder.h"

namespace qb {

class HttpRequest;
class Image;

class VideoPlayer : public Component {
public:
    static constexpr std::size_t kMaxLinkBytes = 64u << 20;

    VideoPlayer() = default;
    ~VideoPlayer() override;

    void open(std::string source, bool autoPlay = true);
    const std::string& source() const { return source_; }
    void close();  // the source too

    void play();
    void pause();
    void rewind();

    bool isOpen() const { return decoder_.isOpen(); }
    bool isLoading() const { return request_ != nullptr; }
    bool isPlaying() const { return playing_; }
    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    bool hasFirstFrame() const { return shown_ > 0; }
    // Seconds into the video and pictures shown since the last open or rewind.
    double time() const { return static_cast<double>(elapsedNs_) * 1e-9; }
    int framesShown() const { return shown_; }
    int width() const { return decoder_.width(); }
    int height() const { return decoder_.height(); }

    bool mute() const { return mute_; }
    void setMute(bool on) { mute_ = on; }
    bool audioMuted() const { return audioMuted_; }
    void setAudioMuted(bool on) { audioMuted_ = on; }

    const TexturePtr& texture() const { return texture_; }
    Image* targetImage() const { return target_; }
    void setTargetImage(Image* image);

    // Decoder threads for videos opened from now on (0: chosen from the picture size).
    void setDecoderThreads(int n) { threads_ = n; }

protected:
    void onFrame() override;
    void onDestroy() override;

private:
    void opened(bool ok);
    void catchUp();
    void refuse(const std::string& why);

    VideoDecoder decoder_;
    std::string source_;
    std::shared_ptr<HttpRequest> request_;
    TexturePtr texture_ = std::make_shared<Texture>();
    Image* target_ = nullptr;
    std::int64_t elapsedNs_ = 0;
    std::int64_t lastShownNs_ = 0;
    bool pending_ = false;  // the decoder holds a frame not shown yet
    bool playing_ = false;
    bool wantPlay_ = false;
    bool finished_ = false;
    bool failed_ = false;
    bool mute_ = false;
    bool audioMuted_ = false;
    int shown_ = 0;
    int threads_ = 0;
    std::string error_;
};

}  // namespace qb
