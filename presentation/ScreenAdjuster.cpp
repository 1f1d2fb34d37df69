/*
 * Fits listed UI elements to the screen's width-to-height ratio on every frame. ScreenFactor turns
 * the ratio into a factor from 0 to 1, and Step uses it to move away from the "max" list's value.
 * The lists are parallel, so index i must mean the same element in each; Covered limits the loop
 * to indices they all have. Results come from the lists and not from the previous frame's scale or
 * height, so nothing accumulates.
 */
#include "presentation/ScreenAdjuster.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/App.h"

float ScreenFactor::Of(float r, float smallest, float biggest) {
    if (biggest == smallest) return 0;
    // The factor falls as the ratio grows: with limits 0.5 and 1, a ratio of 0.75 gives 0.5, while
    // 0.5 or less gives 1.
    return std::clamp((biggest - r) / (biggest - smallest), 0.0f, 1.0f);
}

float ScreenFactor::OfScreen(qb::App& app, float smallest, float biggest) {
    const auto& s = app.screen();
    if (s.height <= 0) return 0;
    return Of(static_cast<float>(s.width) / static_cast<float>(s.height), smallest, biggest);
}

namespace {

// How many elements the arrays cover; logs once when they fall short.
std::size_t Covered(qb::Component& c, std::size_t elements, std::initializer_list<std::size_t> arrays, bool& warned) {
    std::size_t n = elements;
    for (std::size_t a : arrays) n = std::min(n, a);
    if (n < elements && !warned) {
        warned = true;
        c.app().log().error("{}: {} elements to adjust but values for only {}; the rest stay as they are",
                            c.object().name(), elements, n);
    }
    return n;
}

// With mx 1, mn 1.4 and k 0.5 the result is 1.2.
float Step(float mx, float mn, float k) { return mx + k * std::fabs(mx - mn); }

}  // namespace

void ScreenAdjuster::onFrame() {
    const std::size_t n = Covered(*this, ObjToAdjustList.size(),
                                  {maxStatsScaleList.size(), minStatsScaleList.size(), maxStatsPosYList.size(),
                                   minStatsPosYList.size()},
                                  warned_);
    for (std::size_t i = 0; i < n; ++i) {
        auto* rt = ObjToAdjustList[i].get();
        if (!rt) continue;
        const float k = ScreenFactor::OfScreen(app(), smallestScreenRatio, biggestScreenRatio);
        const float s = Step(maxStatsScaleList[i], minStatsScaleList[i], k);
        rt->setLocalScale({s, s, 0});
        const float y = Step(maxStatsPosYList[i], minStatsPosYList[i], k);
        // The current x is passed back, so only the height changes.
        rt->setAnchoredPosition({rt->anchoredPosition().x, y});
    }
}

void ScreenAdjusterQuizView::onFrame() {
    const std::size_t n =
        Covered(*this, ObjToAdjustList.size(), {maxStatsScaleList.size(), minStatsScaleList.size()}, warned_);
    for (std::size_t i = 0; i < n; ++i) {
        auto* rt = ObjToAdjustList[i].get();
        if (!rt) continue;
        const float k = ScreenFactor::OfScreen(app(), smallestScreenRatio, biggestScreenRatio);
        const float s = Step(maxStatsScaleList[i], minStatsScaleList[i], k);
        rt->setLocalScale({s, s, 0});
    }
}
