#pragma once
// Moves and scales chosen UI elements between the two reference screen shapes by the screen's
// aspect ratio r = width / height, every frame. The factor k = (B - r) / (B - S) is 0 at the
// widest reference B and 1 at the tallest S, and held to [0, 1]: a screen squatter than B looks
// like B, one taller than S like S. Each element's scale and vertical position start at their
// "max" value and move k times the distance towards "min".
//
// Errors: value arrays shorter than the element list adjust only the elements they cover (one
// log line names the shortfall); a missing element is skipped.
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/RectTransform.h"

struct ScreenFactor {
    // k for ratio r between the tallest reference S and the widest B, held to [0, 1].
    static float Of(float r, float smallest, float biggest);
    static float OfScreen(qb::App& app, float smallest, float biggest);
};

class ScreenAdjuster : public qb::Component {
public:
    float smallestScreenRatio = 0.4736842f;
    float biggestScreenRatio = 0.6f;
    std::vector<qb::Ref<qb::RectTransform>> ObjToAdjustList;
    std::vector<float> maxStatsScaleList, minStatsScaleList;
    std::vector<float> maxStatsPosYList, minStatsPosYList;
    float maxStatsPosY = 0.1f, minStatsPosY = 0.1f, maxStatsScale = 0.1f, minStatsScale = 0.1f;

protected:
    void onFrame() override;

private:
    bool warned_ = false;
};

class ScreenAdjusterQuizView : public qb::Component {
public:
    float smallestScreenRatio = 0.4736842f;
    float biggestScreenRatio = 0.6f;
    std::vector<qb::Ref<qb::RectTransform>> ObjToAdjustList;
    std::vector<float> maxStatsScaleList, minStatsScaleList;
    std::vector<float> maxStatsPosYList, minStatsPosYList;  // not used: the quiz view scales only

protected:
    void onFrame() override;

private:
    bool warned_ = false;
};
