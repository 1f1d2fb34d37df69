/*
 * Plays the one-shot effects and the looping choice of background clip, and keeps two separate
 * music settings in the preferences: one enables the background source, the other mutes it.
 * onStart applies both before the first track plays, then records the volumes of the other active
 * sources. ChangeBackgroundMusicOnOff later lowers and restores those sources from the recorded
 * values.
 */
#include "match/SFXManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Image.h"

namespace {
constexpr const char* kSwitchKey = "BgMusicAudioSourceActive";
constexpr const char* kFirstTimeKey = "PlayedFirstTime";
constexpr const char* kCanPlayKey = "CanPlayBG";
}  // namespace

SFXManager::AudioSourcesToMuteOnVoiceChat::AudioSourcesToMuteOnVoiceChat(qb::AudioSource* source, float volume)
    : audioSource(source), initVolume(volume) {}

SFXManager* SFXManager::Instance() { return qb::instanceOf<SFXManager>(); }

void SFXManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject); }

void SFXManager::onStart() {
    auto& prefs = app().service<qb::Preferences>();
    // The switch counts as on until the player has stored a choice.
    if (!prefs.has(kSwitchKey)) prefs.setInt(kSwitchKey, 1);
    curBgMusicState = prefs.getInt(kSwitchKey);
    EnableBgMusicAudioSource(curBgMusicState);

    // On the first run the toggle turns a stored 0 into 1, so the mute check below lets the music
    // be heard; its save() also follows the new first-time flag.
    if (prefs.getInt(kFirstTimeKey) == 0) {
        prefs.setInt(kFirstTimeKey, 1);
        ChangeBGPlayStatus();
    }
    if (bgAudioSource && prefs.getInt(kCanPlayKey) != 1) bgAudioSource->setMute(true);

    PlayBGSFX(SoundTrack::QuizBG);

    // Volumes are taken once, here: a source that becomes active later is not in the list and
    // keeps its volume.
    for (auto* source : qb::AudioSource::activeSources(app()))
        if (source != bgAudioSource && source->hideFlags() == qb::AudioSource::kHideNone)
            audioSourcesToMuteOnVoiceChat.emplace_back(source, source->volume());
}

std::shared_ptr<qb::AudioClip> SFXManager::clipOf(SoundTrack track) const {
    switch (track) {
        case SoundTrack::RegistrationBtn: return registerBtnSFX;
        case SoundTrack::ImageScan: return scanSFX;
        case SoundTrack::CorrectAns: return correctAnsSFX;
        case SoundTrack::WrongAns: return wrongAnsSFX;
        case SoundTrack::Multiplier: return multiplierSFX;
        case SoundTrack::DefaultBtn: return defaultBtnSFX;
        // Background tracks have no one-shot clip, so PlayOneShotSound does nothing for them; they
        // go through PlayBGSFX.
        case SoundTrack::QuizBG:
        case SoundTrack::BonusGameBG: return nullptr;
    }
    return nullptr;
}

void SFXManager::PlayOneShotSound(SoundTrack track, bool isBGSFX) {
    auto clip = clipOf(track);
    qb::AudioSource* source = isBGSFX ? bgAudioSource : btnsAudioSource;
    if (!clip || !source) return;
    source->playOneShot(std::move(clip));
}

// The old track stops first, so it ends even when the new clip is missing. Tracks other than
// BonusGameBG get the quiz clip.
void SFXManager::PlayBGSFX(SoundTrack track) {
    StopAudio();
    if (!bgAudioSource) return;
    std::shared_ptr<qb::AudioClip> clip = quizbgSFX;
    if (track == SoundTrack::QuizBG) {
        // Sets full volume again after a bonus game, which leaves the source at 0.08.
        bgAudioSource->setVolume(1.0f);
    } else if (track == SoundTrack::BonusGameBG) {
        clip = bonusbgSFX;
        bgAudioSource->setVolume(0.08f);
    }
    if (!clip) return;
    bgAudioSource->setClip(std::move(clip));
    bgAudioSource->play();
    if (app().service<qb::Preferences>().getInt(kCanPlayKey) == 0) bgAudioSource->setMute(true);
}

void SFXManager::StopAudio() {
    if (!bgAudioSource || !bgAudioSource->clip()) return;
    if (bgAudioSource->isPlaying()) bgAudioSource->stop();
    bgAudioSource->setClip(nullptr);
}

void SFXManager::ChangeBGPlayStatus() {
    auto& prefs = app().service<qb::Preferences>();
    // Values other than 0 and 1 change nothing.
    const int canPlay = prefs.getInt(kCanPlayKey);
    if (canPlay == 1) {
        if (bgAudioSource) bgAudioSource->setMute(true);
        prefs.setInt(kCanPlayKey, 0);
    } else if (canPlay == 0) {
        prefs.setInt(kCanPlayKey, 1);
        if (bgAudioSource) bgAudioSource->setMute(false);
    }
    prefs.save();
}

void SFXManager::BgMusicAudioSourceActivationBtn() {
    // Any state but 1 turns into 1, so an odd stored value becomes on at the first press.
    curBgMusicState = curBgMusicState != 1 ? 1 : 0;
    auto& prefs = app().service<qb::Preferences>();
    prefs.setInt(kSwitchKey, curBgMusicState);
    prefs.save();
    EnableBgMusicAudioSource(curBgMusicState);
}

void SFXManager::EnableBgMusicAudioSource(int state) {
    if (bgAudioSource) bgAudioSource->setEnabled(state == 1);
    for (qb::Image* button : {bgMusicChangeBtn_Ingame.get(), bgMusicChangeBtn_Registratn.get()})
        if (button) button->setSprite(state == 1 ? musicOnSprite : musicOffSprite);
}

void SFXManager::ActivateMusicBtn(bool activate) {
    if (!bgMusicChangeBtn_Ingame) return;
    // Switches the button's parent, so whatever else sits under it shows and hides along.
    if (auto* parent = bgMusicChangeBtn_Ingame->object().parent()) parent->setActive(activate);
}

void SFXManager::ChangeBackgroundMusicOnOff(bool state) {
    app().log().error("ChangeBackgroundMusicOnOff {}", state ? "True" : "False");
    if (bgAudioSource) bgAudioSource->setMute(!state);
    if (voicesAudioSource) voicesAudioSource->setMute(!state);
    // Works from the recorded volume, not the current one, so repeated calls do not add up: 0.5
    // drops to 0.1, stays 0.1 on a second call, and returns to 0.5.
    for (auto& entry : audioSourcesToMuteOnVoiceChat)
        if (entry.audioSource) entry.audioSource->setVolume(state ? entry.initVolume : entry.initVolume * 0.2f);
}
