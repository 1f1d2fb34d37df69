#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/runtime/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiRegistry.h"

namespace qb {

namespace {

// The nearest object at or above o with an enabled handler of kind H.
template <class H> SceneObject* handlerObject(SceneObject* o) {
    for (; o; o = o->parent()) {
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components())
            if (!c->destroyed() && c->enabled() && dynamic_cast<H*>(c.get())) return o;
    }
    return nullptr;
}

template <class H, class F> void sendTo(SceneObject* o, F&& f) {
    if (!o || o->destroyed()) return;
    std::vector<H*> hs;
    for (auto& c : o->components())
        if (!c->destroyed() && c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<H*>(c.get())) hs.push_back(h);
    for (auto* h : hs) f(*h);
}

void collectHits(SceneObject& o, Vec2 p, bool blocking, std::vector<Graphic*>& out) {
    if (o.destroyed() || !o.activeSelf()) return;
    o.forEach<CanvasGroup>([&](const CanvasGroup& g) {
        if (g.enabled()) blocking = g.ignoreParentGroups() ? g.blocksPointer() : blocking && g.blocksPointer();
    });
    bool outside = false;
    o.forEach<Mask>([&](const Mask& m) { outside = outside || (m.enabled() && !m.containsScreen(p)); });
    if (outside) return;
    if (blocking)
        o.forEach<Graphic>([&](Graphic& g) {
            if (g.enabled() && g.raycastTarget() && g.hitTest(p)) out.push_back(&g);
        });
    for (auto* c : o.children()) collectHits(*c, p, blocking, out);
}

}  // namespace

EventSystem::EventSystem(App& app) : app_(app) {
    app.service<Input>();  // its frame starts before this system reads it
    app.addHook(Phase::Input, [this] { process(); });
}

SceneObject* EventSystem::selected() const { return selected_.get(); }

void EventSystem::setSelected(SceneObject* o) {
    o = Ref<SceneObject>(o).get();
    if (o == selected_.get()) return;
    Ref<SceneObject> old = selected_;
    selected_ = o;
    ++selectionVersion_;
    if (old) sendTo<SelectHandler>(old.get(), [](SelectHandler& h) { h.onDeselect(); });
    if (o && selected_.is(o)) sendTo<SelectHandler>(o, [](SelectHandler& h) { h.onSelect(); });
}

void EventSystem::addSelectable(Selectable* s) {
    if (std::find(selectables_.begin(), selectables_.end(), s) == selectables_.end()) selectables_.push_back(s);
}

void EventSystem::removeSelectable(Selectable* s) { std::erase(selectables_, s); }

std::vector<Graphic*> EventSystem::raycastAll(Vec2 screen) const {
    std::vector<Graphic*> hits;
    for (auto* c : app_.service<UiRegistry>().rootsInDrawOrder()) collectHits(c->object(), screen, true, hits);
    std::reverse(hits.begin(), hits.end());
    return hits;
}

Graphic* EventSystem::raycast(Vec2 screen) const {
    auto hits = raycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::focusNext(bool backwards) {
    if (!selected_) return false;
    // Tab stops in hierarchy order, then by tab order (stable).
    std::vector<Selectable*> stops;
    for (auto* c : app_.service<UiRegistry>().rootsInDrawOrder())
        for (auto* s : c->object().getAllInChildren<Selectable>(false))
            if (s->tabStop() && s->isInteractable()) stops.push_back(s);
    std::stable_sort(stops.begin(), stops.end(), [](Selectable* a, Selectable* b) { return a->tabOrder() < b->tabOrder(); });
    if (stops.empty()) return false;
    auto it = std::find_if(stops.begin(), stops.end(), [&](Selectable* s) { return selected_.is(&s->object()); });
    if (it == stops.end()) return false;
    std::ptrdiff_t n = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t i = (it - stops.begin() + (backwards ? n - 1 : 1)) % n;
    SceneObject* next = &stops[static_cast<std::size_t>(i)]->object();
    if (selected_.is(next)) return false;
    setSelected(next);
    return true;
}

void EventSystem::process() {
    // Hit tests need the layout; a frame without input needs none (drawing lays out itself).
    const std::vector<InputEvent> events = app_.service<Input>().events();
    if (!events.empty()) Canvas::forceUpdateCanvases(app_);
    // Events may destroy objects or change the tree; each event is handled on its own.
    for (const auto& e : events) {
        handle(e);
    }
    // Only the controls write their targets' tints and sprites: with nothing moved since the
    // last pass, applying every look again writes what is already there.
    // A state depends on the structure alone (activation, enabled state, presence, canvas
    // groups' flags), not on where rectangles are: a frame that only moved them keeps the looks.
    const std::uint64_t structure = app_.structureVersion();
    if (events.empty() && !looksDirty_ && looksWritten_.empty() && looksScene_ == structure &&
        looksSelection_ == selectionVersion_)
        return;
    // The events' presses and selections, or a change to what a control writes where: every
    // look again, in order. Else the controls whose state moved, and every control over a
    // graphic written out of turn or earlier in the pass.
    const bool all = looksDirty_ || !events.empty();
    // Working out and applying a look calls no code of the App's own: the list cannot change.
    for (auto* s : selectables_) s->refreshLook(structure, selectionVersion_, all, looksWritten_);
    looksWritten_.clear();
    looksDirty_ = false;
    looksScene_ = structure;
    looksSelection_ = selectionVersion_;
}

void EventSystem::handle(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Type::PointerDown: pointerDown(e); break;
        case InputEvent::Type::PointerMove: pointerMove(e); break;
        case InputEvent::Type::PointerUp: pointerUp(e); break;
        case InputEvent::Type::Scroll: scroll(e); break;
        case InputEvent::Type::KeyDown:
            if (tabNavigation_ && e.key == Key::Tab) {
                focusNext(e.shift);
                break;
            }
            sendTo<KeyboardHandler>(selected_.get(), [&](KeyboardHandler& h) { h.onKeyDown(e.key, e.shift); });
            break;
        case InputEvent::Type::Text:
            sendTo<KeyboardHandler>(selected_.get(), [&](KeyboardHandler& h) { h.onTextInput(e.text); });
            break;
        case InputEvent::Type::KeyUp: break;
    }
}

void EventSystem::pointerDown(const InputEvent& e) {
    if (press_.active) {  // a second button while one is held: finish the first
        InputEvent up = e;
        up.type = InputEvent::Type::PointerUp;
        up.button = press_.button;
        pointerUp(up);
    }
    Graphic* g = raycast(e.position);
    SceneObject* hit = g ? &g->object() : nullptr;
    press_ = {};
    press_.active = true;
    press_.button = e.button;
    press_.pressPosition = press_.last = e.position;
    press_.hit = hit;

    PointerEvent ev;
    ev.position = ev.pressPosition = e.position;
    ev.button = e.button;
    ev.hit = hit;

    // Selection follows the press: the control under the pointer, or nothing.
    SceneObject* sel = handlerObject<SelectHandler>(hit);
    if (sel)
        if (auto* s = sel->get<Selectable>(); s && !s->isInteractable()) sel = nullptr;
    setSelected(sel);

    press_.downTarget = handlerObject<PointerDownHandler>(hit);
    press_.clickTarget = handlerObject<PointerClickHandler>(hit);
    press_.dragTarget = handlerObject<DragHandler>(hit);
    press_.eligibleForClick = true;
    if (!press_.downTarget) press_.downTarget = press_.clickTarget;
    ev.pressTarget = press_.downTarget.get();
    sendTo<PointerDownHandler>(press_.downTarget.get(), [&](PointerDownHandler& h) { h.onPointerDown(ev); });
}

void EventSystem::pointerMove(const InputEvent& e) {
    if (!press_.active) return;
    PointerEvent ev;
    ev.position = e.position;
    ev.delta = e.position - press_.last;
    ev.pressPosition = press_.pressPosition;
    ev.button = press_.button;
    ev.hit = press_.hit.get();
    ev.pressTarget = press_.downTarget.get();
    press_.last = e.position;
    if (!press_.dragging && press_.dragTarget && (e.position - press_.pressPosition).length() >= dragThreshold_) {
        press_.dragging = true;
        ev.dragging = true;
        sendTo<DragHandler>(press_.dragTarget.get(), [&](DragHandler& h) { h.onBeginDrag(ev); });
        // Dragging something else (a scroll view under a button) ends the press without a click.
        if (press_.downTarget && !press_.downTarget.is(press_.dragTarget.get())) {
            sendTo<PointerUpHandler>(press_.downTarget.get(), [&](PointerUpHandler& h) { h.onPointerUp(ev); });
            press_.downTarget = nullptr;
            press_.eligibleForClick = false;
        }
    }
    if (press_.dragging) {
        ev.dragging = true;
        sendTo<DragHandler>(press_.dragTarget.get(), [&](DragHandler& h) { h.onDrag(ev); });
    }
}

void EventSystem::pointerUp(const InputEvent& e) {
    if (!press_.active) return;
    if (!(e.position == press_.last)) {
        InputEvent mv = e;
        mv.type = InputEvent::Type::PointerMove;
        pointerMove(mv);
    }
    Press p = press_;
    press_ = {};
    PointerEvent ev;
    ev.position = e.position;
    ev.pressPosition = p.pressPosition;
    ev.button = p.button;
    ev.hit = p.hit.get();
    ev.pressTarget = p.downTarget.get();
    ev.dragging = p.dragging;
    sendTo<PointerUpHandler>(p.downTarget.get(), [&](PointerUpHandler& h) { h.onPointerUp(ev); });
    if (p.eligibleForClick && p.clickTarget) {
        Graphic* g = raycast(e.position);
        if (p.clickTarget.is(handlerObject<PointerClickHandler>(g ? &g->object() : nullptr)))
            sendTo<PointerClickHandler>(p.clickTarget.get(), [&](PointerClickHandler& h) { h.onPointerClick(ev); });
    }
    if (p.dragging && p.dragTarget)
        sendTo<DragHandler>(p.dragTarget.get(), [&](DragHandler& h) { h.onEndDrag(ev); });
}

void EventSystem::scroll(const InputEvent& e) {
    Graphic* g = raycast(e.position);
    PointerEvent ev;
    ev.position = e.position;
    ev.scroll = e.scroll;
    ev.hit = g ? &g->object() : nullptr;
    sendTo<ScrollHandler>(handlerObject<ScrollHandler>(ev.hit), [&](ScrollHandler& h) { h.onScroll(ev); });
}

}  // namespace qb
