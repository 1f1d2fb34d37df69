#include "platform/ui/CanvasGroup.h"

#include <algorithm>

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

void CanvasGroup::setAlpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }

void CanvasGroup::setFlag(bool& flag, bool on) {
    if (flag == on) return;
    flag = on;
    app().touchScene();
}

void CanvasGroup::setBlocksPointer(bool on) { setFlag(blocksPointer_, on); }
void CanvasGroup::setInteractable(bool on) { setFlag(interactable_, on); }
void CanvasGroup::setIgnoreParentGroups(bool on) { setFlag(ignoreParentGroups_, on); }

namespace {
template <class F> void forGroups(const SceneObject& o, F&& f) {
    for (const SceneObject* p = &o; p; p = p->parent()) {
        bool stop = false;
        p->forEach<CanvasGroup>([&](const CanvasGroup& g) {
            if (!g.enabled()) return;
            f(g);
            stop = stop || g.ignoreParentGroups();
        });
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::alphaAt(const SceneObject& o) {
    float a = 1;
    forGroups(o, [&](const CanvasGroup& g) { a *= g.alpha(); });
    return a;
}

bool CanvasGroup::blocksPointerAt(const SceneObject& o) {
    bool b = true;
    forGroups(o, [&](const CanvasGroup& g) { b = b && g.blocksPointer(); });
    return b;
}

bool CanvasGroup::interactableAt(const SceneObject& o) {
    bool b = true;
    forGroups(o, [&](const CanvasGroup& g) { b = b && g.interactable(); });
    return b;
}

}  // namespace qb
