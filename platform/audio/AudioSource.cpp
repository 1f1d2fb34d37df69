/*
 * Keeps what is playing as start times on the game clock and mirrors it to mixer channels. The
 * clip lives in main_ and one-shots in shots_; reap() ends whatever has outlived its length.
 * Queries call reap() first, so their answers are right between frames too, which is why that
 * state is mutable.
 */
#include "platform/audio/AudioSource.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioOutput.h"

namespace qb {

namespace {
std::int64_t lengthNs(const AudioClip& c) { return static_cast<std::int64_t>(std::llround(c.length() * 1e9)); }
}  // namespace

AudioSource::~AudioSource() {
    // Destroyed without its onDestroy (a component that was never woken): free the channels.
    if (main_.channel >= 0) release(main_);
    for (auto& s : shots_) release(s);
}

std::int64_t AudioSource::now() const { return app().timeNs(); }

AudioOutput* AudioSource::output() {
    if (!output_) output_ = AudioOutput::acquire();
    return output_.get();
}

void AudioSource::release(Sound& s) const {
    if (s.channel >= 0 && output_) output_->halt(s.channel);
    // Forgetting the channel makes a second release harmless; the output may already have given
    // that number to another sound.
    s.channel = -1;
}

float AudioSource::heard(float scale) const { return mute_ ? 0.0f : volume_ * scale; }

void AudioSource::reap() const {
    const std::int64_t t = now();
    // A sound ends exactly at start plus length; a looping clip is never ended here.
    if (clipPlaying_ && !loop_ && (!main_.clip || t - main_.startNs >= lengthNs(*main_.clip))) {
        clipPlaying_ = false;
        release(main_);
    }
    std::erase_if(shots_, [&](Sound& s) {
        if (t - s.startNs < lengthNs(*s.clip)) return false;
        release(s);
        return true;
    });
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves it playing undisturbed.
    if (clip == clip_) return;
    if (clipPlaying_) {
        clipPlaying_ = false;
        release(main_);
    }
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float v) {
    volume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    pushVolumes();
}

void AudioSource::setMute(bool on) {
    mute_ = on;
    pushVolumes();
}

void AudioSource::setLoop(bool on) {
    if (on == loop_) return;
    // Ends a clip that has already run out before the flag changes, so that turning looping on
    // cannot revive it.
    reap();
    if (clipPlaying_ && !on && main_.clip && lengthNs(*main_.clip) > 0) {
        // Stops at the end of the current round: the round started where the clip last began.
        const std::int64_t len = lengthNs(*main_.clip);
        // Whole rounds are skipped: a 2 s clip begun at 0 s and unlooped at 5 s gets start 4 s, so
        // reap() ends it at 6 s and halts the channel, which the mixer is still looping.
        main_.startNs += ((now() - main_.startNs) / len) * len;
    }
    loop_ = on;
}

void AudioSource::pushVolumes() {
    if (!output_) return;
    if (main_.channel >= 0) output_->setVolume(main_.channel, heard(1));
    for (auto& s : shots_) output_->setVolume(s.channel, heard(s.scale));
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        app().log().warn("Audio source on {} is disabled: it does not play", name());
        return;
    }
    if (clipPlaying_) release(main_);
    clipPlaying_ = false;
    if (!clip_) return;
    main_ = Sound{clip_, now(), -1, 1};
    // Set whether or not a channel is obtained: without an output the clip still counts as playing
    // for its full length.
    clipPlaying_ = true;
    if (auto* out = output()) main_.channel = out->play(clip_->chunk(), loop_, heard(1));
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) {
        app().log().warn("Audio source on {} was given no clip to play", name());
        return;
    }
    if (!isActiveAndEnabled()) {
        app().log().warn("Audio source on {} is disabled: it does not play", name());
        return;
    }
    // Frees the channels of finished sounds before a new one is asked for.
    reap();
    // The scale may exceed 1; only its product with the volume is clamped, in the output. A scale
    // of 2 at volume 0.4 is heard at 0.8.
    Sound s{std::move(clip), now(), -1, std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f};
    if (auto* out = output()) s.channel = out->play(s.clip->chunk(), false, heard(s.scale));
    shots_.push_back(std::move(s));
}

void AudioSource::stop() {
    clipPlaying_ = false;
    release(main_);
    for (auto& s : shots_) release(s);
    shots_.clear();
}

bool AudioSource::isPlaying() const {
    reap();
    return clipPlaying_ || !shots_.empty();
}

bool AudioSource::isPlayingClip() const {
    reap();
    return clipPlaying_;
}

double AudioSource::time() const {
    reap();
    if (!clipPlaying_ || !main_.clip) return 0;
    const std::int64_t len = lengthNs(*main_.clip);
    std::int64_t e = now() - main_.startNs;
    // Position within the round: 5 s into a looping 2 s clip gives 1 s.
    if (len > 0 && loop_) e %= len;
    return static_cast<double>(e) * 1e-9;
}

float AudioSource::outputVolume() const { return isPlayingClip() ? heard(1) : 0.0f; }

int AudioSource::mixerVolume() const {
    reap();
    return output_ ? output_->mixerVolume(main_.channel) : -1;
}

std::vector<AudioSource*> AudioSource::activeSources(App& app) { return app.findComponents<AudioSource>(); }

void AudioSource::onEnable() {
    if (playOnEnable_ && clip_) play();
}

// One-shots are dropped as well, so nothing resumes on enable except the clip, from its beginning,
// when playOnEnable_ is set.
void AudioSource::onDisable() { stop(); }

void AudioSource::onFrame() { reap(); }

void AudioSource::onDestroy() { stop(); }

}  // namespace qb
