#pragma once
// Anchor and pivot presets of a UI element's rect transform: put the anchors on a named preset
// with an anchored offset, recognise the preset the current anchors form, put the pivot on a
// named preset. Holds no state.
//
// Errors: none; a value outside an enumeration's table changes only what the table does not
// govern (SetAnchor still sets the anchored position), and anchors that match no preset read as
// MiddleCenter.
#include <cstdint>

#include "platform/ui/RectTransform.h"

enum class AnchorPresets : std::int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottonCenter = 7,
    BottomRight = 8,
    BottomStretch = 9,
    VertStretchLeft = 10,
    VertStretchRight = 11,
    VertStretchCenter = 12,
    HorStretchTop = 13,
    HorStretchMiddle = 14,
    HorStretchBottom = 15,
    StretchAll = 16,
};

enum class PivotPresets : std::int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

struct RectTransformExtensions {
    static void SetAnchor(qb::RectTransform& source, AnchorPresets allign, std::int32_t offsetX = 0,
                          std::int32_t offsetY = 0);
    static AnchorPresets GetAnchorType(const qb::RectTransform& source);
    static void SetPivot(qb::RectTransform& source, PivotPresets preset);
};
