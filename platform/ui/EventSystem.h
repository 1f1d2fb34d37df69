#pragma once
// The App's event system: each frame's input phase turns the queued input (Input) into pointer
// events for the topmost graphic under the pointer, selection (focus) changes, and keys and
// text for the selected object.
//
// Hit-testing walks the canvases in drawing order (sorting order, then hierarchy) and takes the
// last graphic that is active, enabled, a pointer target, not scaled to nothing, inside every
// mask above it, under canvas groups that all block the pointer, and whose rectangle holds the
// point. A group that does not block makes its subtree invisible to the pointer; an opaque
// panel in a blocking group stops clicks to whatever lies under it.
//
// Tab navigation (off by default; screens that order their fields themselves keep it off):
// Tab moves the selection to the next tab stop, Shift+Tab to the previous one, in tab order
// (Selectable::tabOrder, then hierarchy order), wrapping around; with nothing selected Tab does
// nothing.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/Input.h"
#include "platform/ui/PointerHandlers.h"

namespace qb {

class App;
class Graphic;
class Selectable;

class EventSystem {
public:
    explicit EventSystem(App& app);

    SceneObject* selected() const;
    void setSelected(SceneObject* o);

    bool tabNavigation() const { return tabNavigation_; }
    void setTabNavigation(bool on) { tabNavigation_ = on; }
    // Moves the selection to the next (or previous) tab stop; false when nothing moved.
    bool focusNext(bool backwards = false);

    float dragThreshold() const { return dragThreshold_; }
    void setDragThreshold(float px) { dragThreshold_ = px; }

    // The topmost pointer target under a screen point (null when none).
    Graphic* raycast(Vec2 screen) const;
    // Every pointer target under the point, topmost first.
    std::vector<Graphic*> raycastAll(Vec2 screen) const;
    bool pointerOverUi(Vec2 screen) const { return raycast(screen) != nullptr; }

    // A control's look was applied out of the frame's turn (its flags, colours or sprites moved):
    // the next frame applies every look again in order.
    void lookChanged() { looksDirty_ = true; }
    // The same for one graphic a control wrote out of turn: the next frame writes again the
    // looks of the controls over it, in order, so that the last one's shows.
    void lookWritten(const Graphic* g) {
        if (g && std::find(looksWritten_.begin(), looksWritten_.end(), g) == looksWritten_.end()) looksWritten_.push_back(g);
    }

    // Selectables register themselves while enabled.
    void addSelectable(Selectable* s);
    void removeSelectable(Selectable* s);
    const std::vector<Selectable*>& selectables() const { return selectables_; }

    // One frame of input (the input phase calls it).
    void process();

private:
    void handle(const InputEvent& e);
    void pointerDown(const InputEvent& e);
    void pointerMove(const InputEvent& e);
    void pointerUp(const InputEvent& e);
    void scroll(const InputEvent& e);

    App& app_;
    // Objects can be destroyed between events and frames: every stored one is a weak reference.
    Ref<SceneObject> selected_;
    std::uint64_t selectionVersion_ = 1;  // moves with every change of selected_
    // The frame's looks are applied again only when one of these moved since they last were.
    std::uint64_t looksScene_ = 0, looksSelection_ = 0;  // App::structureVersion() for the scene
    bool looksDirty_ = true;
    // The graphics written out of turn since the last pass, then those the pass wrote.
    std::vector<const Graphic*> looksWritten_;
    bool tabNavigation_ = false;
    float dragThreshold_ = 10;
    std::vector<Selectable*> selectables_;

    struct Press {
        bool active = false;
        int button = 0;
        Vec2 pressPosition{}, last{};
        Ref<SceneObject> downTarget;
        Ref<SceneObject> clickTarget;
        Ref<SceneObject> dragTarget;
        Ref<SceneObject> hit;
        bool dragging = false;
        bool eligibleForClick = false;
    } press_;
};

}  // namespace qb
