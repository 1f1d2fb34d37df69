#pragma once
// Shorthands for building UI trees in code.
#include <string>

#include "platform/runtime/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace qb {

// A root screen-space canvas; with a reference resolution it scales with the screen.
inline Canvas& createCanvas(App& app, std::string name, Vec2 referenceResolution = {}, float matchWidthOrHeight = 0) {
    SceneObject& o = app.createObject(std::move(name));
    o.add<RectTransform>();
    Canvas& c = o.add<Canvas>();
    c.setReferenceResolution(referenceResolution);
    c.setMatchWidthOrHeight(matchWidthOrHeight);
    return c;
}

// An element under a parent: a RectTransform with the given anchors, size delta and position.
inline RectTransform& createElement(App& app, std::string name, SceneObject& parent, Vec2 anchoredPosition = {},
                                    Vec2 sizeDelta = {100, 100}, Vec2 anchorMin = {0.5f, 0.5f},
                                    Vec2 anchorMax = {0.5f, 0.5f}) {
    SceneObject& o = app.createObject(std::move(name), &parent);
    RectTransform& rt = o.add<RectTransform>();
    rt.setAnchors(anchorMin, anchorMax);
    rt.setSizeDelta(sizeDelta);
    rt.setAnchoredPosition(anchoredPosition);
    return rt;
}

}  // namespace qb
