#pragma once
// Music and sound effects: two music tracks on the music channel, one-shot effects on the
// effects channel, the user's music switch kept in the preferences and shown on two buttons, and
// ducking while the room's voice chat has a device open (music and comments muted, every other
// recorded source at a fifth of its volume).
//
// Error policy: a track without a clip, or a missing source or button, plays or shows nothing;
// a missing preference reads as 0. Nothing here fails.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class AudioClip;
class AudioSource;
class Image;
class Sprite;
}  // namespace qb

class SFXManager : public qb::Component {
public:
    enum class SoundTrack : std::int32_t {
        QuizBG = 0,
        BonusGameBG = 1,
        RegistrationBtn = 2,
        ImageScan = 3,
        CorrectAns = 4,
        WrongAns = 5,
        Multiplier = 6,
        DefaultBtn = 7,
    };

    struct AudioSourcesToMuteOnVoiceChat {
        AudioSourcesToMuteOnVoiceChat(qb::AudioSource* source, float volume);
        qb::Ref<qb::AudioSource> audioSource;  // a source destroyed since it was recorded reads null
        float initVolume = 1;
    };

    static SFXManager* Instance();

    // Scene data.
    std::shared_ptr<qb::AudioClip> quizbgSFX;
    std::shared_ptr<qb::AudioClip> bonusbgSFX;
    std::shared_ptr<qb::AudioClip> scanSFX;
    std::shared_ptr<qb::AudioClip> wrongAnsSFX;
    std::shared_ptr<qb::AudioClip> multiplierSFX;
    std::shared_ptr<qb::AudioClip> correctAnsSFX;
    std::shared_ptr<qb::AudioClip> defaultBtnSFX;
    std::shared_ptr<qb::AudioClip> registerBtnSFX;
    qb::Ref<qb::AudioSource> bgAudioSource;      // the music channel
    qb::Ref<qb::AudioSource> voicesAudioSource;  // the spoken comments' channel
    qb::Ref<qb::AudioSource> btnsAudioSource;    // the effects channel
    std::vector<AudioSourcesToMuteOnVoiceChat> audioSourcesToMuteOnVoiceChat;
    int curBgMusicState = 1;  // the music switch: 1 on, 0 off
    qb::Ref<qb::Image> bgMusicChangeBtn_Ingame;
    qb::Ref<qb::Image> bgMusicChangeBtn_Registratn;
    std::shared_ptr<qb::Sprite> musicOnSprite;
    std::shared_ptr<qb::Sprite> musicOffSprite;

    // The track's effect once, on the music channel when isBGSFX, else on the effects channel;
    // the music tracks play nothing this way.
    void PlayOneShotSound(SoundTrack track, bool isBGSFX);
    // Starts a music track: QuizBG at volume 1, BonusGameBG at 0.08.
    void PlayBGSFX(SoundTrack track);
    void StopAudio();
    // Flips "CanPlayBG" (1 <-> 0, absent counts as 0) and mutes or unmutes the music channel.
    void ChangeBGPlayStatus();
    // The music switch of both music buttons.
    void BgMusicAudioSourceActivationBtn();
    void ActivateMusicBtn(bool activate);
    // false while a voice device is open, true when both are muted again.
    void ChangeBackgroundMusicOnOff(bool state);

protected:
    void onWake() override;
    void onStart() override;

private:
    void EnableBgMusicAudioSource(int state);
    std::shared_ptr<qb::AudioClip> clipOf(SoundTrack track) const;
};
