#pragma once
// Music and sound effects. This copy only takes the effect requests of the match; playing them
// comes with the audio sources.
#include <cstdint>

#include "platform/runtime/Component.h"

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

    static SFXManager* Instance();

    // Plays the track's effect once; the music tracks play nothing this way.
    void PlayOneShotSound(SoundTrack track, bool isBGSFX);
    // Starts a music track (this copy only notes it).
    void PlayBGSFX(SoundTrack track);

protected:
    void onWake() override;
};
