#pragma once
// Ease curves: how a tween's time fraction maps onto its progress. The curves are tweeny's.
//
// The default ease, used by every tween that sets none, is OutQuad: fast at the start and
// settling gently, so short UI moves and pops feel responsive and land softly. A window fill
// with the default ease (0 to 1 over t seconds) is at 0.75 after half its time.
#include <string_view>

namespace qb {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Progress at time fraction t in [0, 1]; 0 at 0 and 1 at 1 (elastic and back curves overshoot
// in between).
float easeProgress(Ease e, float t);

std::string_view easeName(Ease e);

}  // namespace qb
