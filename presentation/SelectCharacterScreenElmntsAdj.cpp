/*
 * Places the elements of the selection screen once, on the first enable. The screen's width over
 * height becomes a factor k from ScreenFactor, and each element's position moves k times the
 * distance from its "max" value towards its "min" value. Finishing sets isReposed, so later
 * enables change nothing and a later change of the screen is not followed.
 */
#include "presentation/SelectCharacterScreenElmntsAdj.h"

#include <cmath>

#include "platform/runtime/App.h"
#include "presentation/ScreenAdjuster.h"

namespace {
void SetY(qb::Ref<qb::RectTransform>& r, float y) {
    if (auto* rt = r.get()) rt->setAnchoredPosition({rt->anchoredPosition().x, y});
}
}  // namespace

void SelectCharacterScreenElmntsAdj::onEnable() {
    if (isReposed) return;
    const auto& s = app().screen();
    // A height of 0 gives ratio 0, which k's upper bound turns into 1, the tallest layout.
    const float r = s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 0;
    scrRatio = r;
    app().log().error("scrRatio: {}", r);
    const float k = ScreenFactor::Of(r, smallestScreenRatio, biggestScreenRatio);
    app().log().error("k: {}", k);
    auto d = [](float a, float b) { return std::fabs(a - b); };
    // The distance is absolute, so the sign written here sets the direction: plus needs max below
    // min. At 1080 x 1920, r = 0.5625 and k is about 0.679, so y = -695 + 0.679 * 417, about -412.
    SetY(numOfRoundsImgT, maxNumOfRoundsY + k * d(maxNumOfRoundsY, minNumOfRoundsY));
    SetY(headerTxtT, maxHeaderY + k * d(maxHeaderY, minHeaderY));
    if (auto* h = headerTxtT.get()) {
        const float v = maxHeaderScale + k * d(maxHeaderScale, minHeaderScale);
        h->setLocalScale({v, v, 0});
    }
    // From here max lies above min, so the distance is subtracted: with k about 0.679, 679 - 0.679
    // * 423 is about 392.
    SetY(fightButtonT, maxFightButtonY - k * d(maxFightButtonY, minFightButtonY));
    SetY(selectedTypeT, maxSelectedTypeY - k * d(maxSelectedTypeY, minSelectedTypeY));
    SetY(gridT, maxGridY - k * d(maxGridY, minGridY));
    SetY(pointsT, maxPointsY - k * d(maxPointsY, minPointsY));
    SetY(pointsCalcExplanBtnT, maxPointsY - k * d(maxPointsY, minPointsY));
    SetY(pointsCalcPopupT, maxPointsCalcPopupY - k * d(maxPointsCalcPopupY, minPointsCalcPopupY));
    isReposed = true;
}
