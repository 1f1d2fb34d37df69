// The game's palette and the small widget steps its scene builders share. Builders keep their own
// placement helpers (they measure from different edges); what they put on an element is here.
// Error policy: none to report; every step only configures components it adds.
#pragma once

#include <string>

#include "platform/runtime/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace qb::widgets {

inline const Color kNight = Color::rgba8(24, 32, 64);
inline const Color kPanel = Color::rgba8(36, 48, 92);
inline const Color kPaper = Color::rgba8(250, 250, 246);
inline const Color kInk = Color::rgba8(28, 36, 72);
inline const Color kGold = Color::rgba8(246, 190, 64);
inline const Color kRed = Color::rgba8(214, 72, 72);

inline Image& panel(SceneObject& o, Color color, float radius = 0, bool blocksPointer = false) {
    auto& image = o.add<Image>();
    image.setColor(color);
    image.setCornerRadius(radius);
    image.setRaycastTarget(blocksPointer);
    return image;
}

// A centred caption that lets the pointer through to what lies under it.
inline Label& caption(SceneObject& o, const std::string& text, int size, Color color) {
    auto& l = o.add<Label>();
    l.setText(text);
    l.setFontSize(size);
    l.setColor(color);
    l.setAlignment(TextAnchor::MiddleCenter);
    l.setRaycastTarget(false);
    return l;
}

}  // namespace qb::widgets
