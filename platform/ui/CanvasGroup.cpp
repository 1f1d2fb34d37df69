/*
 * Holds a subtree's alpha and pointer flags and combines them for a given object by walking up its
 * ancestors. Alpha and pointer blocking are worked out anew on each call, while interactability is
 * remembered per object until the App's structure version moves. That is why the flag setters
 * touch the structure and setAlpha does not.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>
#include <unordered_map>

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

void CanvasGroup::setAlpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }

void CanvasGroup::setFlag(bool& flag, bool on) {
    // Setting the same value again must not move the structure version, or the remembered answers
    // would be dropped for nothing.
    if (flag == on) return;
    flag = on;
    app().touchStructure();
}

void CanvasGroup::setBlocksPointer(bool on) { setFlag(blocksPointer_, on); }
void CanvasGroup::setInteractable(bool on) { setFlag(interactable_, on); }
void CanvasGroup::setIgnoreParentGroups(bool on) { setFlag(ignoreParentGroups_, on); }

namespace {
// Visits enabled groups from o upwards. A group that ignores its parents ends the walk only after
// its whole object is done, so other groups on that object still count. Alphas 0.5 and 0.5 on
// child and parent give 0.25, or 0.5 when the child's group ignores parents.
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

namespace {
// The answers of interactableAt for the App's current structure: every control asks for its
// own object, and the controls of a screen share most of their ancestors.
struct InteractableAnswers {
    std::uint64_t structure = 0;
    std::unordered_map<const SceneObject*, bool> at;
};

bool interactableFrom(const SceneObject& o, InteractableAnswers& answers) {
    if (auto it = answers.at.find(&o); it != answers.at.end()) return it->second;
    bool b = true, stop = false;
    o.forEach<CanvasGroup>([&](const CanvasGroup& g) {
        if (!g.enabled()) return;
        b = b && g.interactable();
        stop = stop || g.ignoreParentGroups();
    });
    // The recursion stands left of && so that it runs even when b is already false, which stores
    // the ancestors' answers for the next control.
    if (!stop && o.parent()) b = interactableFrom(*o.parent(), answers) && b;
    answers.at[&o] = b;
    return b;
}
}  // namespace

bool CanvasGroup::interactableAt(const SceneObject& o) {
    // Groups' flags, their enabled state and presence and the tree are all structure.
    auto& answers = o.app().service<InteractableAnswers>();
    // The map is keyed by address, so it has to be emptied before any lookup once the tree may
    // have changed.
    if (answers.structure != o.app().structureVersion()) {
        answers.at.clear();
        answers.structure = o.app().structureVersion();
    }
    return interactableFrom(o, answers);
}

}  // namespace qb
