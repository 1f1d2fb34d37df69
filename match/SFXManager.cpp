#include "match/SFXManager.h"

#include "platform/runtime/App.h"

SFXManager* SFXManager::Instance() { return qb::instanceOf<SFXManager>(); }

void SFXManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject); }

void SFXManager::PlayOneShotSound(SoundTrack track, bool isBGSFX) {
    if (track == SoundTrack::QuizBG || track == SoundTrack::BonusGameBG) return;
    app().log().debug("sound {} on the {} channel", static_cast<int>(track), isBGSFX ? "music" : "effects");
}

void SFXManager::PlayBGSFX(SoundTrack track) { app().log().debug("music track {}", static_cast<int>(track)); }
