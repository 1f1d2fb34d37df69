/*
 * Plays a video's pictures against the App's clock. open() starts a fetch or opens a local file;
 * opened() then decodes the first picture ahead, and onFrame() advances elapsedNs_ and lets
 * catchUp() show what is due. The decoder stays one picture ahead while pending_ is true, so its
 * time can be compared with the clock before it is shown. Refused sources end in refuse(), which
 * keeps the reason and logs it.
 */
#include "platform/video/VideoPlayer.h"

#include "platform/net/HttpClient.h"
#include "platform/storage/Files.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace qb {

namespace {

// Lowers only s, so the prefix has to be given in lower case.
bool startsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::onDestroy() { close(); }

void VideoPlayer::close() {
    if (request_) request_->abort();
    request_.reset();
    decoder_.close();
    source_.clear();
    playing_ = wantPlay_ = finished_ = failed_ = pending_ = false;
    elapsedNs_ = lastShownNs_ = 0;
    shown_ = 0;
    error_.clear();
}

void VideoPlayer::refuse(const std::string& why) {
    error_ = why;
    failed_ = true;
    playing_ = wantPlay_ = false;
    app().log().error("video {} not played: {}", source_, why);
}

// The source is taken by value, so passing the player's own source() survives the close() that
// clears it.
void VideoPlayer::open(std::string source, bool autoPlay) {
    close();
    source_ = std::move(source);
    wantPlay_ = autoPlay;
    if (startsWithNoCase(source_, "http://") || startsWithNoCase(source_, "https://")) {
        HttpRequestOptions get;
        get.url = source_;
        get.maxBodyBytes = kMaxLinkBytes;
        request_ = app().service<HttpClient>().send(std::move(get));
        return;
    }
    if (source_.find("://") != std::string::npos) return refuse("only http and https links are fetched");
    const std::string path = app().service<Files>().resolve(source_);
    opened(decoder_.openFile(path, threads_));
}

void VideoPlayer::opened(bool ok) {
    if (!ok) return refuse(decoder_.error());
    // Decoding one picture now turns a file without a usable picture into a refused open.
    pending_ = decoder_.advance();
    if (!pending_) return refuse(decoder_.error().empty() ? "the video holds no picture" : decoder_.error());
    if (wantPlay_) play();
}

void VideoPlayer::play() {
    if (request_) {
        // Still loading: the wish is kept, and opened() acts on it when the data is there.
        wantPlay_ = true;
        return;
    }
    if (!decoder_.isOpen()) {
        if (!source_.empty() && !failed_) app().log().error("video {} not played: nothing is open", source_);
        return;
    }
    // A finished video needs rewind() before it plays again.
    if (finished_) return;
    playing_ = true;
    catchUp();
}

void VideoPlayer::pause() {
    // Also cancels a start that waits for a fetch.
    wantPlay_ = false;
    playing_ = false;
}

// A paused video only decodes its first picture here and shows it at the next play(). One that ran
// to its end is no longer playing, so it needs play() as well.
void VideoPlayer::rewind() {
    if (!decoder_.isOpen()) return;
    finished_ = false;
    elapsedNs_ = lastShownNs_ = 0;
    shown_ = 0;
    if (!decoder_.rewind()) {
        app().log().error("video {}: {}", source_, decoder_.error());
        pending_ = false;
        return;
    }
    pending_ = decoder_.advance();
    if (playing_) catchUp();
}

void VideoPlayer::setTargetImage(Image* image) {
    target_ = image;
    if (target_ && shown_ > 0) target_->setSprite(Sprite::whole(texture_));
}

void VideoPlayer::onFrame() {
    if (request_ && request_->isDone()) {
        // request_ must be empty before opened() runs, since play() would otherwise take the video
        // as still loading and not start it.
        auto r = std::move(request_);
        request_.reset();
        if (!r->succeeded()) return refuse("the fetch failed: " + r->error());
        const auto bytes = r->bytes();
        opened(decoder_.openBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), threads_));
        return;
    }
    if (!playing_) return;
    // Seconds become whole nanoseconds, rounded to the nearest.
    elapsedNs_ += static_cast<std::int64_t>(app().deltaTime() * 1e9 + 0.5);
    catchUp();
}

// Shows the last frame that is due by now and ends the video once its last frame has run out.
void VideoPlayer::catchUp() {
    const bool first = shown_ == 0;
    // With pictures at 0, 40, 80 and 120 ms and the clock at 100, the first three are converted in
    // turn into the same texture, 80 stays visible and 120 remains pending.
    while (pending_ && decoder_.frameTimeNs() <= elapsedNs_) {
        lastShownNs_ = decoder_.frameTimeNs();
        decoder_.convertInto(*texture_);
        ++shown_;
        pending_ = decoder_.advance();
        if (!pending_ && !decoder_.error().empty())
            app().log().error("video {} ends early: {}", source_, decoder_.error());
    }
    // One setSprite() per run is enough, as later pictures go into the same texture.
    if (first && shown_ > 0 && target_) target_->setSprite(Sprite::whole(texture_));
    // The last picture keeps its full length: shown at 80 ms with 40 ms frames, it ends the video
    // at 120.
    if (!pending_ && elapsedNs_ >= lastShownNs_ + decoder_.frameDurationNs()) {
        finished_ = true;
        playing_ = false;
    }
}

}  // namespace qb
