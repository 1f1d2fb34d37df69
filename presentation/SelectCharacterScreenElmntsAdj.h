#pragma once
// Places the character-selection screen's elements once, at the first enable, between their
// layouts for the tallest and the widest reference screen (the factor of ScreenAdjuster).
//
// Errors: none; missing elements are skipped.
#include "platform/runtime/Ref.h"
#include "platform/ui/RectTransform.h"

class SelectCharacterScreenElmntsAdj : public qb::Component {
public:
    float smallestScreenRatio = 0.4736842f;
    float biggestScreenRatio = 0.75f;
    float minNumOfRoundsY = -278, maxNumOfRoundsY = -695;
    float minHeaderY = -660, maxHeaderY = -865;
    float minHeaderScale = 1, maxHeaderScale = 0.68f;
    float minFightButtonY = 256, maxFightButtonY = 679;
    float minSelectedTypeY = -733, maxSelectedTypeY = -531;
    float minGridY = 226, maxGridY = 250;
    float minPointsY = -396, maxPointsY = -204;
    float minPointsCalcPopupY = 0, maxPointsCalcPopupY = 194;
    qb::Ref<qb::RectTransform> numOfRoundsImgT, headerTxtT, fightButtonT, selectedTypeT, gridT, pointsT,
        pointsCalcExplanBtnT, pointsCalcPopupT;
    float scrRatio = 0;
    bool isReposed = false;

protected:
    void onEnable() override;
};
