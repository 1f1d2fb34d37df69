// Music, effects, the music switch across restarts and the ducking under voice chat.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "match/SFXManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"
#include "tests/support/TestSupport.h"

namespace {

// These tests run an SFXManager inside a small app and check what it leaves on its audio sources,
// in the stored preferences and on the two music buttons. A Sound builds that scene in its
// constructor, and one step at the end lets the manager start with its channels, clips and sprites
// in place. The settings live under the folder handed to Sound, so two instances built on one
// folder act as two runs of the same installation. Each call of this helper makes a new texture
// and sprite, so the on and off looks are different pointers and can be told apart by comparison.
qb::SpritePtr sprite() { return qb::Sprite::whole(std::make_shared<qb::Texture>(2, 2, qb::Color::white())); }

// The sound manager with its three channels, two music buttons and an extra effect source that
// the ducking records at 0.5.
struct Sound {
    explicit Sound(const std::string& folder)
        : app(qb::AppOptions{.name = "sound", .persistentPath = folder, .consoleLogLevel = "off"}) {
        // The scope makes this app the current one while the scene is built, and ends with the
        // constructor.
        qb::App::Scope scope(app);
        // Capturing starts before the manager exists, so the log lines that the ducking test looks
        // for are kept although console output is off.
        app.captureLog();
        auto& root = app.createObject("SFXManager");
        sfx = &root.add<SFXManager>();
        sfx->bgAudioSource = &app.createObject("Music", &root).add<qb::AudioSource>();
        sfx->voicesAudioSource = &app.createObject("Voices", &root).add<qb::AudioSource>();
        sfx->btnsAudioSource = &app.createObject("Buttons", &root).add<qb::AudioSource>();
        extra = &app.createObject("Extra").add<qb::AudioSource>();
        // Half volume differs from the 1.0 of the button channel, so a restore that simply set
        // full volume would fail the ducking test.
        extra->setVolume(0.5f);
        // With this one the scene has five sources. It is there to be left out of the recorded
        // list, which the ducking test expects to hold three.
        auto& hidden = app.createObject("Hidden").add<qb::AudioSource>();
        hidden.setHideFlags(qb::AudioSource::kHideInLists);
        sfx->quizbgSFX = qb::AudioClip::silent("quiz", 60);
        sfx->bonusbgSFX = qb::AudioClip::silent("bonus", 60);
        sfx->correctAnsSFX = qb::AudioClip::silent("correct", 0.5);
        sfx->bgMusicChangeBtn_Ingame = &app.createObject("InGameMusicBtn", &app.createObject("MusicBtnHolder")).add<qb::Image>();
        sfx->bgMusicChangeBtn_Registratn = &app.createObject("RegMusicBtn").add<qb::Image>();
        sfx->musicOnSprite = on;
        sfx->musicOffSprite = off;
        // The step must come after the wiring above: the manager was added with these fields still
        // unset, and the first-run checks rely on what it does with them here.
        app.step(0.02);
    }
    // Declared before the app, so the sprites exist when the constructor body hands them out and
    // are released only after the app is gone.
    qb::SpritePtr on = sprite(), off = sprite();
    qb::App app;
    // Points to a component that lives in the app, so it is valid only as long as the app is.
    SFXManager* sfx = nullptr;
    qb::AudioSource* extra = nullptr;
};

TEST(Sound, FirstRunPlaysTheQuizMusicAndStoresTheSwitches) {
    qb::test::TempDir dir;
    Sound s(dir.str());
    auto& prefs = s.app.service<qb::Preferences>();
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(prefs.getInt("BgMusicAudioSourceActive", -1), 1);
    EXPECT_EQ(prefs.getInt("PlayedFirstTime", -1), 1);
    EXPECT_EQ(prefs.getInt("CanPlayBG", -1), 1);
    qb::AudioSource* music = s.sfx->bgAudioSource;
    EXPECT_EQ(music->clip(), s.sfx->quizbgSFX);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(music->mute());
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
    EXPECT_EQ(s.sfx->bgMusicChangeBtn_Ingame->sprite(), s.on);

    // The bonus track reuses the same source: the clip is swapped and the volume drops from 1.0 to
    // 0.08.
    s.sfx->PlayBGSFX(SFXManager::SoundTrack::BonusGameBG);
    EXPECT_EQ(music->clip(), s.sfx->bonusbgSFX);
    EXPECT_FLOAT_EQ(music->volume(), 0.08f);
    EXPECT_TRUE(music->isPlaying());
}

TEST(Sound, MusicSwitchIsKeptAcrossARestart) {
    // The folder is declared outside the block so that it outlives the first run and the second
    // one finds its settings.
    qb::test::TempDir dir;
    {
        Sound s(dir.str());
        // The button flips the stored state from 1 to 0 and disables the source, which is separate
        // from the mute used by the play permission.
        s.sfx->BgMusicAudioSourceActivationBtn();
        EXPECT_FALSE(s.sfx->bgAudioSource->enabled());
    }
    Sound again(dir.str());
    EXPECT_EQ(again.sfx->curBgMusicState, 0);
    EXPECT_FALSE(again.sfx->bgAudioSource->enabled());
    EXPECT_EQ(again.sfx->bgMusicChangeBtn_Ingame->sprite(), again.off);
    EXPECT_EQ(again.sfx->bgMusicChangeBtn_Registratn->sprite(), again.off);
    // The first-start flip ran only once: the music may still be heard when switched on.
    EXPECT_EQ(again.app.service<qb::Preferences>().getInt("CanPlayBG"), 1);
    again.sfx->BgMusicAudioSourceActivationBtn();
    EXPECT_TRUE(again.sfx->bgAudioSource->enabled());
    EXPECT_EQ(again.sfx->bgMusicChangeBtn_Ingame->sprite(), again.on);
}

TEST(Sound, PermissionFlipMutesTheMusicAndIsStored) {
    qb::test::TempDir dir;
    Sound s(dir.str());
    s.sfx->ChangeBGPlayStatus();
    EXPECT_TRUE(s.sfx->bgAudioSource->mute());
    EXPECT_EQ(s.app.service<qb::Preferences>().getInt("CanPlayBG", -1), 0);
    // Starting a track again must not lift the mute while the permission is off.
    s.sfx->PlayBGSFX(SFXManager::SoundTrack::QuizBG);
    EXPECT_TRUE(s.sfx->bgAudioSource->mute());
    s.sfx->ChangeBGPlayStatus();
    EXPECT_FALSE(s.sfx->bgAudioSource->mute());
}

TEST(Sound, DuckingWhileAVoiceDeviceIsOpen) {
    qb::test::TempDir dir;
    Sound s(dir.str());
    // False stands for an open voice device. Both volumes fall to a fifth: 0.5 becomes 0.1 and 1.0
    // becomes 0.2.
    s.sfx->ChangeBackgroundMusicOnOff(false);
    EXPECT_TRUE(s.sfx->bgAudioSource->mute());
    EXPECT_TRUE(s.sfx->voicesAudioSource->mute());
    EXPECT_FLOAT_EQ(s.extra->volume(), 0.1f);
    EXPECT_FLOAT_EQ(s.sfx->btnsAudioSource->volume(), 0.2f);
    EXPECT_FLOAT_EQ(s.sfx->bgAudioSource->volume(), 1.0f);  // the music channel is muted, not ducked
    EXPECT_TRUE(s.app.captureLog().contains("ChangeBackgroundMusicOnOff False"));

    s.sfx->ChangeBackgroundMusicOnOff(true);
    EXPECT_FALSE(s.sfx->bgAudioSource->mute());
    EXPECT_FALSE(s.sfx->voicesAudioSource->mute());
    // The volume returns to the recorded 0.5, not to a common full level.
    EXPECT_FLOAT_EQ(s.extra->volume(), 0.5f);
    EXPECT_FLOAT_EQ(s.sfx->btnsAudioSource->volume(), 1.0f);
    EXPECT_TRUE(s.app.captureLog().contains("ChangeBackgroundMusicOnOff True"));
    // Sources hidden from lists are not recorded.
    EXPECT_EQ(s.sfx->audioSourcesToMuteOnVoiceChat.size(), 3u);
}

TEST(Sound, OneShotsPlayTheirClipOnTheChosenChannelAndMusicTracksNothing) {
    qb::test::TempDir dir;
    Sound s(dir.str());
    qb::AudioSource* effects = s.sfx->btnsAudioSource;
    // The music tracks make no sound as one-shots, so the effect channel has to stay silent
    // through these calls.
    s.sfx->PlayOneShotSound(SFXManager::SoundTrack::QuizBG, false);
    s.sfx->PlayOneShotSound(SFXManager::SoundTrack::BonusGameBG, false);
    s.sfx->PlayOneShotSound(SFXManager::SoundTrack::WrongAns, false);  // no clip in this scene
    EXPECT_FALSE(effects->isPlaying());
    s.sfx->PlayOneShotSound(SFXManager::SoundTrack::CorrectAns, false);
    EXPECT_TRUE(effects->isPlaying());
    // A one-shot counts as playing, but not as the source playing its own clip.
    EXPECT_FALSE(effects->isPlayingClip());
    // The clip lasts 0.5 s, so 0.6 s in steps of 0.02 s runs past its end.
    s.app.run(0.6, 0.02);
    EXPECT_FALSE(effects->isPlaying());
}

}  // namespace
