/*
 * Holds the range's longer calculations: value to fraction, random draw, text form and guarded
 * division.
 */
#include "presentation/MinMaxHelper.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/runtime/App.h"

namespace Brindlewick::UI {

namespace {
float Uniform() {
    qb::App* app = qb::App::current();
    return app ? app->random().value() : 0.5f;
}
}  // namespace

// With both limits on, a range whose min equals max returns 0 or 1 before the division by its zero
// width.
float MinMaxHelper::PercentFromValue(const MinMaxHelper& r, float v, bool limitBottom, bool limitTop) {
    if (limitBottom && v <= r.min) return 0;
    if (limitTop && v >= r.max) return 1;
    return (v - r.min) / (r.max - r.min);
}

float MinMaxHelper::Random(float step) const {
    const float v = min + Uniform() * (max - min);
    if (step == 0) return v;
    const float steps = std::floor((v - min) / step);
    const float rest = (v - min) - steps * step;
    // For 0 to 1 with step 0.6, v = 0.95 has one whole step and rest 0.35, rounds up to 1.2 and is
    // capped at 1.
    const float q = min + (steps + (rest >= step / 2 ? 1 : 0)) * step;
    return q > max ? max : q;
}

std::string MinMaxHelper::ToString() const { return fmt::format("min: {} | max: {}", min, max); }

MinMaxHelper MinMaxHelper::operator/(float v) const {
    if (v == 0) {
        if (qb::App* app = qb::App::current()) app->log().error("Divide by null not possible!");
        return *this;
    }
    return {min / v, max / v};
}

}  // namespace Brindlewick::UI
