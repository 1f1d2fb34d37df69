#pragma once
// A group setting over a subtree: a shared alpha multiplied into everything drawn under it, and
// whether the subtree takes the pointer (blocksPointer) and may be used (interactable).
// Groups nest: alphas multiply, a non-blocking or non-interactable group wins over the ones
// below it, unless a group ignores its parents.
#include "platform/runtime/Component.h"

namespace qb {

class CanvasGroup : public Component {
public:
    CanvasGroup() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<CanvasGroup>(*this); }

    float alpha() const { return alpha_; }
    void setAlpha(float a);  // clamped to 0..1
    bool blocksPointer() const { return blocksPointer_; }
    // The flags below are part of the scene's structure: a change moves the App's structure
    // version, which the controls' looks and interactableAt are cached against.
    void setBlocksPointer(bool on);
    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void setIgnoreParentGroups(bool on);

    // The combined values at an object, from every enabled group at or above it.
    static float alphaAt(const SceneObject& o);
    static bool blocksPointerAt(const SceneObject& o);
    static bool interactableAt(const SceneObject& o);

private:
    void setFlag(bool& flag, bool on);

    float alpha_ = 1;
    bool blocksPointer_ = true;
    bool interactable_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace qb
