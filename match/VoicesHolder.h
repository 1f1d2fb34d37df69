#pragma once
// The object a spoken-comment bundle brings: seven lists of clips, one per kind of comment.
// A list entry may be null (a clip the bundle could not give); it plays nothing.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/runtime/Component.h"

namespace qb {
class AudioClip;
}
class VoicesBundle;

class VoicesHolder : public qb::Component {
public:
    using Clips = std::vector<std::shared_ptr<qb::AudioClip>>;

    // The newest woken copy.
    static VoicesHolder* Instance();

    Clips correctAnswerVoices;
    Clips wrongAnswerVoices;
    Clips scorredPerfectVoices;
    Clips scorredOkayVoices;
    Clips scorredBadlyVoices;
    Clips correctAnswerAfterSeveralWrongVoices;
    Clips startGameVoices;

    // The lists' names as a bundle's manifest gives them, in declaration order.
    static constexpr std::array<std::string_view, 7> kListNames = {
        "correctAnswerVoices",  "wrongAnswerVoices",   "scorredPerfectVoices",
        "scorredOkayVoices",    "scorredBadlyVoices",  "correctAnswerAfterSeveralWrongVoices",
        "startGameVoices"};

    // Takes every list from the bundle.
    void Fill(const VoicesBundle& bundle);

protected:
    void onWake() override;
};
