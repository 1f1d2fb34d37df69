#pragma once
// A component that plays audio clips on its object.
//
// Its state follows the App's game clock and the clips' lengths, never the sound card: a clip
// played at game time T is playing until T + length (for ever while looping), however fast the
// App steps, and whichever driver the output has. The output only echoes that state.
//
// - play() starts the clip from its beginning (again, when it was playing); one-shots play
//   beside it without touching the clip; stop() ends both.
// - isPlaying() is true while the clip or any one-shot still sounds.
// - A muted source keeps playing in silence. Disabling the component, or deactivating its object,
//   stops it; a disabled source does not play (logged). With playOnEnable (off by default),
//   every enable plays the clip, when there is one: a music channel set so resumes its music
//   when it is switched on again.
// - The mixer hears volume (times a one-shot's scale), or 0 while muted.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/runtime/App.h"

namespace qb {

class AudioOutput;

class AudioSource : public Component {
public:
    // Marks that keep a source out of lists of the scene's sources (the ducking list, say).
    enum HideFlag : std::uint32_t {
        kHideNone = 0,
        kHideInLists = 1u << 0,
        kNotSaved = 1u << 1,
    };

    AudioSource() = default;
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void setClip(std::shared_ptr<AudioClip> clip);  // stops the clip that was playing

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    bool mute() const { return mute_; }
    void setMute(bool on);
    bool loop() const { return loop_; }
    void setLoop(bool on);
    bool playOnEnable() const { return playOnEnable_; }
    void setPlayOnEnable(bool on) { playOnEnable_ = on; }
    std::uint32_t hideFlags() const { return hideFlags_; }
    void setHideFlags(std::uint32_t f) { hideFlags_ = f; }

    void play();
    void stop();
    void playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);

    bool isPlaying() const;
    bool isPlayingClip() const;  // the clip itself, one-shots aside
    double time() const;         // seconds into the clip; 0 when it is not playing

    // What the mixer is given for the clip: 0 while muted or not playing.
    float outputVolume() const;
    // The clip's mixer channel volume as the mixer holds it (0..128), -1 when it has none.
    int mixerVolume() const;

    // Every source on the scene's active objects (enabled or not), in scene order; callers
    // read hideFlags() to leave some out.
    static std::vector<AudioSource*> activeSources(App& app);

protected:
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
    void onDestroy() override;

private:
    struct Sound {
        std::shared_ptr<AudioClip> clip;
        std::int64_t startNs = 0;
        int channel = -1;
        float scale = 1;
    };

    void reap() const;  // ends what has run out on the game clock
    void release(Sound& s) const;
    AudioOutput* output();
    std::int64_t now() const;
    float heard(float scale) const;
    void pushVolumes();

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    bool playOnEnable_ = false;
    std::uint32_t hideFlags_ = kHideNone;

    mutable bool clipPlaying_ = false;
    mutable Sound main_;
    mutable std::vector<Sound> shots_;
    std::shared_ptr<AudioOutput> output_;
};

}  // namespace qb
