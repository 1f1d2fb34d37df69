/*
 * Translates presets into anchor and pivot points through constant tables, and anchors back into
 * presets. PointsOf is the one anchor table: SetAnchor writes its pairs and GetAnchorType compares
 * against them, so both directions stay in step when a pair changes. Pivots have their own table,
 * indexed by the enumeration's value.
 */
#include "presentation/RectTransformExtensions.h"

#include <array>
#include <optional>
#include <utility>

namespace {

using Pair = std::pair<qb::Vec2, qb::Vec2>;

// Anchor points of each preset by value; BottomStretch has none of its own.
std::optional<Pair> PointsOf(AnchorPresets p) {
    // The first point is the minimum anchor and the second the maximum, with y running from 0 at
    // the bottom to 1 at the top. They are equal for corner, edge and centre presets and differ
    // along the axis of a stretch: HorStretchTop runs from (0, 1) to (1, 1).
    switch (p) {
        case AnchorPresets::TopLeft: return Pair{{0, 1}, {0, 1}};
        case AnchorPresets::TopCenter: return Pair{{0.5f, 1}, {0.5f, 1}};
        case AnchorPresets::TopRight: return Pair{{1, 1}, {1, 1}};
        case AnchorPresets::MiddleLeft: return Pair{{0, 0.5f}, {0, 0.5f}};
        case AnchorPresets::MiddleCenter: return Pair{{0.5f, 0.5f}, {0.5f, 0.5f}};
        case AnchorPresets::MiddleRight: return Pair{{1, 0.5f}, {1, 0.5f}};
        case AnchorPresets::BottomLeft: return Pair{{0, 0}, {0, 0}};
        case AnchorPresets::BottonCenter: return Pair{{0.5f, 0}, {0.5f, 0}};
        case AnchorPresets::BottomRight: return Pair{{1, 0}, {1, 0}};
        case AnchorPresets::VertStretchLeft: return Pair{{0, 0}, {0, 1}};
        case AnchorPresets::VertStretchRight: return Pair{{1, 0}, {1, 1}};
        case AnchorPresets::VertStretchCenter: return Pair{{0.5f, 0}, {0.5f, 1}};
        case AnchorPresets::HorStretchTop: return Pair{{0, 1}, {1, 1}};
        case AnchorPresets::HorStretchMiddle: return Pair{{0, 0.5f}, {1, 0.5f}};
        case AnchorPresets::HorStretchBottom: return Pair{{0, 0}, {1, 0}};
        case AnchorPresets::StretchAll: return Pair{{0, 0}, {1, 1}};
        default: return std::nullopt;
    }
}

// Vectors equal when their difference is below the toolkit's tolerance.
bool Near(qb::Vec2 a, qb::Vec2 b) {
    const qb::Vec2 d = a - b;
    // Squared length against a squared tolerance: 1e-10 stands for a distance of 0.00001.
    return d.x * d.x + d.y * d.y < 1e-10f;
}

}  // namespace

void RectTransformExtensions::SetAnchor(qb::RectTransform& source, AnchorPresets allign, std::int32_t offsetX,
                                        std::int32_t offsetY) {
    source.setAnchoredPosition({static_cast<float>(offsetX), static_cast<float>(offsetY)});
    if (auto points = PointsOf(allign)) {
        source.setAnchorMin(points->first);
        source.setAnchorMax(points->second);
    }
}

AnchorPresets RectTransformExtensions::GetAnchorType(const qb::RectTransform& source) {
    using A = AnchorPresets;
    // Every entry must have points in PointsOf, because the loop dereferences the result untested;
    // BottomStretch is left out for that reason. All the pairs differ, so the order does not
    // decide the match.
    static constexpr std::array kOrder{A::TopLeft,       A::TopCenter,         A::TopRight,         A::MiddleLeft,
                                       A::MiddleCenter,  A::MiddleRight,       A::BottomLeft,       A::BottonCenter,
                                       A::BottomRight,   A::HorStretchTop,     A::HorStretchMiddle, A::HorStretchBottom,
                                       A::VertStretchLeft, A::VertStretchCenter, A::VertStretchRight, A::StretchAll};
    for (A p : kOrder) {
        const auto points = PointsOf(p);
        if (Near(source.anchorMin(), points->first) && Near(source.anchorMax(), points->second)) return p;
    }
    return A::MiddleCenter;
}

void RectTransformExtensions::SetPivot(qb::RectTransform& source, PivotPresets preset) {
    // Entries follow the numeric order of PivotPresets, from 0 for TopLeft to 8 for BottomRight;
    // reordering either side alone would break the mapping.
    static constexpr std::array<qb::Vec2, 9> kPivots{
        qb::Vec2{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    const auto i = static_cast<std::int32_t>(preset);
    if (i < 0 || i >= static_cast<std::int32_t>(kPivots.size())) return;
    source.setPivot(kPivots[static_cast<std::size_t>(i)]);
}
