#pragma once
// A range of two floats used for the show/hide animation's scale and angle settings.
//
// Errors: dividing by zero logs "Divide by null not possible!" and leaves the range as it was.
#include <limits>
#include <string>

namespace Brindlewick::UI {

struct MinMaxHelper {
    float min = 0;
    float max = 0;

    MinMaxHelper() = default;
    MinMaxHelper(float lo, float hi) : min(lo), max(hi) {}
    explicit MinMaxHelper(float both) : min(both), max(both) {}

    static MinMaxHelper Zero() { return {0, 0}; }
    static MinMaxHelper MinMax() { return {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}; }
    static MinMaxHelper MaxMin() { return {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}; }

    bool IsUnder(float v) const { return v < min; }
    bool IsOver(float v) const { return v > max; }
    bool IsOutside(float v) const { return IsUnder(v) || IsOver(v); }
    bool IsInside(float v) const { return min <= v && v <= max; }
    bool IsInside(const MinMaxHelper& r) const { return IsInside(r.min) && IsInside(r.max); }
    float Distance() const { return max - min; }
    float ValueFromPercent(float p) const { return min + (max - min) * p; }
    static float PercentFromValue(const MinMaxHelper& r, float v, bool limitBottom = true, bool limitTop = true);
    float PercentFromValue(float v, bool limitBottom = true, bool limitTop = true) const {
        return PercentFromValue(*this, v, limitBottom, limitTop);
    }
    // With step 0 a uniform value in the range; otherwise quantised to steps counted from min
    // (half a step or more goes up), never above max.
    float Random(float step = 0) const;
    std::string ToString() const;
    MinMaxHelper Clone() const { return *this; }

    MinMaxHelper operator+(float v) const { return {min + v, max + v}; }
    MinMaxHelper operator-(float v) const { return {min - v, max - v}; }
    MinMaxHelper operator+(const MinMaxHelper& o) const { return {min + o.min, max + o.max}; }
    MinMaxHelper operator-(const MinMaxHelper& o) const { return {min - o.min, max - o.max}; }
    MinMaxHelper operator*(float v) const { return {min * v, max * v}; }
    MinMaxHelper operator/(float v) const;
};

}  // namespace Brindlewick::UI
