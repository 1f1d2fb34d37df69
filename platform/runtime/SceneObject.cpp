/*
 * Holds the scene as a tree and keeps each object's cached active-in-hierarchy flag in step with
 * it. World placement is not stored but worked out by walking the parents. setActive and setParent
 * first settle the flags of the whole subtree and only then run the activation callbacks, so a
 * callback sees the new state everywhere. Cloning builds the copy asleep, maps references from
 * originals to copies, and then activates it. Objects without a parent are listed in the App's
 * roots_.
 */
#include "platform/runtime/SceneObject.h"

#include <algorithm>

#include "platform/runtime/App.h"

namespace qb {

// An object outside the cloned tree maps to itself, so a copy goes on referring to it; null stays
// null.
SceneObject* CloneMap::map(SceneObject* o) const {
    auto it = objects_.find(o);
    return it == objects_.end() ? o : it->second;
}

SceneObject::SceneObject(App& app, std::string name) : app_(app), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::componentsChanged() {
    lookups_.clear();
    app_.touchStructure();
    app_.touchActivity();
}

// The caller has settled that this object's own flag and its parents agree with the new state.
// Own-inactive children are passed over, as they and all below them are inactive either way.
void SceneObject::markHierarchy(bool active) {
    if (activeInHierarchy_ != active) app_.touchActivity();
    activeInHierarchy_ = active;
    for (auto* ch : children_)
        if (ch->active_) ch->markHierarchy(active);
}

void SceneObject::refreshHierarchyFlag() {
    bool active = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (activeInHierarchy_ != active) app_.touchActivity();
    activeInHierarchy_ = active;
    // Children read this object's flag, so it is set before they are visited.
    for (auto* ch : children_) ch->refreshHierarchyFlag();
}

void SceneObject::setActive(bool on) {
    if (active_ == on || destroyed_) return;
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    active_ = on;
    app_.touchStructure();
    // Under an inactive parent only the own flag changes; the callbacks wait until the parent
    // becomes active.
    if (parentActive) {
        markHierarchy(on);
        propagateActivation(on);
    }
}

void SceneObject::propagateActivation(bool becameActive) {
    // The flags of the whole subtree are already set. Pre-order: an object's components, then
    // its children; an inactive child stays as it is; a callback may change the state again,
    // and then the rest of this pass is skipped where it no longer applies.
    if (activeInHierarchy() != becameActive) return;
    app_.callInto([&] {
        // Callbacks may add components or move children, so both loops run over copies, and the
        // state is checked again before each component.
        auto comps = std::vector<Component*>();
        for (auto& c : components_) comps.push_back(c.get());
        for (auto* c : comps) {
            if (c->destroyed_) continue;
            if (activeInHierarchy() != becameActive) return;
            if (becameActive) {
                app_.wakeAndEnable(*c);
            } else {
                app_.disableComponent(*c);
                // Routines do not outlive a deactivation: activating the object again does not
                // resume them.
                app_.routines().stopAll(*c);
            }
        }
        auto kids = children_;
        for (auto* ch : kids)
            if (ch->active_ && !ch->destroyed_) ch->propagateActivation(becameActive);
    });
}

void SceneObject::keepAcrossLoads() {
    if (parent_) {
        app_.log().warn("keepAcrossLoads on \"{}\": only root objects are kept; keeping its root", name_);
        root().kept_ = true;
        return;
    }
    kept_ = true;
}

bool SceneObject::keptAcrossLoads() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->kept_;
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

void SceneObject::detach() {
    if (parent_) std::erase(parent_->children_, this);
    else std::erase(app_.roots_, this);
    parent_ = nullptr;
}

void SceneObject::setParent(SceneObject* p, bool keepWorld) {
    if (p == parent_ || p == this || destroyed_) return;
    // A loop in the parent chain would keep the walks up to the root from ever ending.
    if (p && p->isDescendantOf(*this)) {
        app_.log().error("setParent: \"{}\" cannot become a child of its own descendant \"{}\"", name_, p->name_);
        return;
    }
    // World values depend on the old parents, so they are read before detach.
    bool wasActive = activeInHierarchy();
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    detach();
    app_.touchStructure();
    parent_ = p;
    if (p) {
        p->children_.push_back(this);
        // Only a root's flag is read, so a child gives up its own; if it becomes a root again, it
        // is not kept until asked for anew.
        kept_ = false;
    } else {
        app_.roots_.push_back(this);
    }
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        // World scale 6 under a parent of scale 2 gives local 3. Where the parent's scale is 0,
        // the world value is taken as the local one.
        Vec3 ps = p ? p->lossyScale() : Vec3{1, 1, 1};
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        transform_.localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    refreshHierarchyFlag();
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) propagateActivation(nowActive);
}

int SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : app_.roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void SceneObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : app_.roots_;
    std::erase(list, this);
    app_.touchStructure();
    // The index counts places after the object was taken out: in A, B, C, moving A to 2 gives B,
    // C, A, and any larger index does the same.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void SceneObject::setAsLastSibling() {
    auto& list = parent_ ? parent_->children_ : app_.roots_;
    setSiblingIndex(static_cast<int>(list.size()));
}

// Follows the first living child of each name and does not back up: if two children are called a
// and only the second has a child b, the path a/b finds nothing. An empty path gives this object.
// Inactive children count.
SceneObject* SceneObject::findChild(std::string_view path) const {
    const SceneObject* o = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto* ch : o->children_)
            if (!ch->destroyed_ && ch->name_ == part) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        o = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(o);
}

SceneObject* SceneObject::findDescendant(std::string_view n, bool includeInactive) const {
    for (auto* ch : children_) {
        // Skipping an inactive child skips its whole subtree.
        if (ch->destroyed_ || (!includeInactive && !ch->active_)) continue;
        if (ch->name_ == n) return ch;
        if (auto* d = ch->findDescendant(n, includeInactive)) return d;
    }
    return nullptr;
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

Vec3 SceneObject::lossyScale() const {
    Vec3 s = transform_.localScale;
    for (const SceneObject* o = parent_; o; o = o->parent_) s = s.scaled(o->transform_.localScale);
    return s;
}

Quat SceneObject::rotation() const {
    Quat r = transform_.localRotation;
    for (const SceneObject* o = parent_; o; o = o->parent_) r = o->transform_.localRotation * r;
    return r;
}

Vec3 SceneObject::localToWorld(Vec3 p) const {
    // Each level scales, then rotates, then moves, from this object up to the root. With scale 2,
    // position 5 and no rotation, 1 becomes 7.
    for (const SceneObject* o = this; o; o = o->parent_)
        p = o->transform_.localRotation.rotate(p.scaled(o->transform_.localScale)) + o->transform_.localPosition;
    return p;
}

// Undoes localToWorld from the root down, each level in reverse order: with the same numbers, 7 -
// 5 = 2 and 2 / 2 = 1. An axis with scale 0 cannot be undone and gives 0.
Vec3 SceneObject::worldToLocal(Vec3 w) const {
    Vec3 p = parent_ ? parent_->worldToLocal(w) : w;
    p = transform_.localRotation.inverse().rotate(p - transform_.localPosition);
    auto div = [](float a, float b) { return b == 0 ? 0 : a / b; };
    return {div(p.x, transform_.localScale.x), div(p.y, transform_.localScale.y), div(p.z, transform_.localScale.z)};
}

Vec3 SceneObject::position() const { return parent_ ? parent_->localToWorld(transform_.localPosition) : transform_.localPosition; }

void SceneObject::setPosition(Vec3 w) { transform_.localPosition = parent_ ? parent_->worldToLocal(w) : w; }

void SceneObject::setRotation(Quat w) {
    // World rotation is parent * local, so the parent's inverse goes on the left.
    transform_.localRotation = parent_ ? (parent_->rotation().inverse() * w).normalized() : w;
}

Component& SceneObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.object_ = this;
    components_.push_back(std::move(c));
    componentsChanged();
    app_.registerComponent(ref);
    if (activeInHierarchy()) app_.callInto([&] { app_.wakeAndEnable(ref); });
    return ref;
}

SceneObject& SceneObject::cloneInto(SceneObject* parent, CloneMap& map, bool isRoot) const {
    SceneObject& copy = app_.createObject(name_, parent);
    copy.tag_ = tag_;
    copy.transform_ = transform_;
    // The copy's root stays inactive until every component is in place, then wakes them all.
    copy.active_ = isRoot ? false : active_;
    copy.refreshHierarchyFlag();
    map.objects_[this] = &copy;
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        auto cc = c->cloneComponent();
        // A component that gives no copy is left out, and references mapped through the CloneMap
        // keep pointing at the original.
        if (!cc) continue;
        Component* raw = cc.get();
        raw->object_ = &copy;
        copy.components_.push_back(std::move(cc));
        copy.componentsChanged();
        app_.registerComponent(*raw);
        map.comps_[c.get()] = raw;
    }
    for (auto* ch : children_)
        if (!ch->destroyed_) ch->cloneInto(&copy, map, false);
    return copy;
}

SceneObject& SceneObject::clone(SceneObject* parent) const {
    CloneMap map;
    SceneObject& copy = cloneInto(parent, map, true);
    // References may point anywhere in the tree, so they are mapped only once all of it exists,
    // and before setActive wakes the components.
    for (auto& [orig, cc] : map.comps_) cc->remapReferences(map);
    // Children keep the original's own active flags; the copy's root takes the original's.
    copy.setActive(active_);
    return copy;
}

SceneObject& SceneObject::clone(SceneObject* parent, Vec3 worldPosition, Quat worldRotation) const {
    CloneMap map;
    SceneObject& copy = cloneInto(parent, map, true);
    // Placed before setActive, so the components wake at the final position.
    copy.setPosition(worldPosition);
    copy.setRotation(worldRotation);
    for (auto& [orig, cc] : map.comps_) cc->remapReferences(map);
    copy.setActive(active_);
    return copy;
}

void SceneObject::destroy() { app_.destroy(*this); }

}  // namespace qb
