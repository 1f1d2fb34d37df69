/*
 * Keeps a control's state and writes the matching tint or sprite onto its target graphic. Setters
 * and input handlers use the immediate refreshLook, while the event system's pass uses the longer
 * overload; both end in applyLook. Several controls may share one graphic, so each write marks the
 * graphic with its writer, and a control skips an immediate rewrite only while that mark is still
 * its own. The control is registered with the event system from onEnable until onDisable or
 * onDestroy.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/runtime/App.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

namespace qb {

// Press, registration and look bookkeeping are left at their defaults, so a copy starts unpressed
// and unregistered and writes its own look.
Selectable::Selectable(const Selectable& o)
    : Component(o),
      tabStop_(o.tabStop_),
      interactable_(o.interactable_),
      transition_(o.transition_),
      target_(o.target_),
      colors_(o.colors_),
      sprites_(o.sprites_),
      tabOrder_(o.tabOrder_) {}

void Selectable::onWake() {
    if (!target_) target_ = get<Graphic>();
}

void Selectable::onEnable() {
    if (!target_) target_ = get<Graphic>();  // a graphic added after the control
    app().service<EventSystem>().addSelectable(this);
    registered_ = true;
    refreshLook();
}

void Selectable::onDisable() {
    // Dropped here so that a control disabled in mid-press does not come back pressed.
    pressed_ = false;
    if (registered_) app().service<EventSystem>().removeSelectable(this);
    registered_ = false;
    refreshLook();
}

void Selectable::onDestroy() {
    // After onDisable has run, registered_ is false and the removal is not repeated.
    if (registered_) app().service<EventSystem>().removeSelectable(this);
    registered_ = false;
}

void Selectable::setInteractable(bool on) {
    interactable_ = on;
    if (!on) pressed_ = false;
    // lookCurrent_ can stay as it is, because refreshLook compares the state itself.
    refreshLook();
}

bool Selectable::isInteractable() const {
    return interactable_ && !destroyed() && isActiveAndEnabled() && CanvasGroup::interactableAt(object());
}

void Selectable::setTransition(Transition t) {
    if (app().hasService<EventSystem>()) app().service<EventSystem>().lookChanged();
    lookCurrent_ = false;
    if (target_) {
        // Each transition writes only its own property, so the old one's tint or sprite is reset
        // first; otherwise a pressed tint would remain after switching to SpriteSwap.
        target_->setTint(Color::white());
        if (auto* img = dynamic_cast<Image*>(target_)) img->setOverrideSprite(nullptr);
    }
    transition_ = t;
    refreshLook();
}

void Selectable::setTargetGraphic(Graphic* g) {
    if (app().hasService<EventSystem>()) app().service<EventSystem>().lookChanged();
    lookCurrent_ = false;
    // The graphic being left goes back to a neutral look, as this control will no longer update
    // it.
    if (target_ && target_ != g) {
        target_->setTint(Color::white());
        if (auto* img = dynamic_cast<Image*>(target_)) img->setOverrideSprite(nullptr);
    }
    target_ = g;
    refreshLook();
}

void Selectable::setColors(ColorBlock c) {
    colors_ = c;
    // The state may be unchanged, and without this refreshLook would skip the write and keep the
    // old colours.
    lookCurrent_ = false;
    refreshLook();
}

void Selectable::setSpriteStates(SpriteStates s) {
    sprites_ = std::move(s);
    lookCurrent_ = false;
    refreshLook();
}

bool Selectable::isSelected() const { return !destroyed() && app().service<EventSystem>().selected() == &object(); }

void Selectable::select() {
    if (isInteractable()) app().service<EventSystem>().setSelected(&object());
}

// The order sets the priority: a disabled control is never shown pressed, and a press hides
// selection.
Selectable::State Selectable::state() const {
    if (!isInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (isSelected()) return State::Selected;
    return State::Normal;
}

void Selectable::refreshLook() {
    if (!target_ || destroyed()) return;
    // Cleared before the early return below, so the next pass works out the state again even when
    // nothing is written now.
    lookKey_ = {};
    const State s = state();
    // Nothing was written over this control's last look, made with the same settings for the
    // same state: writing it again would change nothing.
    if (lookCurrent_ && lookWrittenState_ == s && target_->lookWriter() == this) return;
    if (app().hasService<EventSystem>()) app().service<EventSystem>().lookWritten(target_);
    applyLook(s);
}

void Selectable::refreshLook(std::uint64_t structureVersion, std::uint64_t selectionVersion, bool all,
                             std::vector<const Graphic*>& written) {
    if (!target_ || destroyed()) return;
    const LookKey key{structureVersion, selectionVersion, pressed_, interactable_};
    // True until the pass has written once, so a first look is written even if the state equals
    // the default lookState_.
    bool moved = !lookWritten_;
    if (!(key == lookKey_)) {
        const State s = state();
        moved = moved || s != lookState_;
        // Safe to advance before writing: a changed state sets moved, and this same call then
        // applies it.
        lookState_ = s;
        lookKey_ = key;
    }
    if (all) {
        applyLook(lookState_);
        lookWritten_ = true;
        return;
    }
    // If A and B share a graphic and only A changes, A writes and lists it; B then finds it here
    // and writes again, so B's look stays on top.
    const bool shared = std::find(written.begin(), written.end(), target_) != written.end();
    if (!moved && !shared) return;
    applyLook(lookState_);
    lookWritten_ = true;
    if (!shared) written.push_back(target_);
}

// Needs a non-null target_, which both refreshLook overloads check first.
void Selectable::applyLook(State s) {
    applyLookValues(s);
    target_->setLookWriter(this);
    lookWrittenState_ = s;
    lookCurrent_ = true;
}

void Selectable::applyLookValues(State s) {
    if (transition_ == Transition::ColorTint) {
        Color c = s == State::Disabled ? colors_.disabled
                  : s == State::Pressed ? colors_.pressed
                  : s == State::Selected ? colors_.selected
                                         : colors_.normal;
        float m = colors_.multiplier;
        // The multiplier scales alpha as well, and each channel is capped at 1: 0.8 * 1.5 = 1.2
        // becomes 1.
        target_->setTint({std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m)});
    } else if (transition_ == Transition::SpriteSwap) {
        if (auto* img = dynamic_cast<Image*>(target_)) {
            SpritePtr sp = s == State::Disabled ? sprites_.disabled
                           : s == State::Pressed ? sprites_.pressed
                           : s == State::Selected ? sprites_.selected
                                                  : nullptr;
            // Normal passes null, which clears the override; so does a state whose sprite is
            // unset.
            img->setOverrideSprite(sp);
        }
    }
}

void Selectable::remapReferences(const CloneMap& m) { target_ = m.map(target_); }

void Selectable::onPointerDown(PointerEvent& e) {
    if (e.button != 0 || !isInteractable()) return;
    pressed_ = true;
    refreshLook();
}

void Selectable::onPointerUp(PointerEvent& e) {
    // Interactability is not checked, so a release still ends the press of a control disabled
    // meanwhile.
    if (e.button != 0) return;
    pressed_ = false;
    refreshLook();
}

}  // namespace qb
