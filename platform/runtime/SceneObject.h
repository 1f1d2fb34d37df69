#pragma once
// Scene objects: a name, a tag, an own active flag, a parent, ordered children, a transform
// and components. Objects are owned by their App; they are created and destroyed through it.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace qb {

class App;

// Local placement relative to the parent; world values are derived on request.
struct Transform {
    Vec3 localPosition{};
    Quat localRotation{};
    Vec3 localScale{1, 1, 1};
};

// Maps originals to copies while an object tree is cloned.
class CloneMap {
public:
    SceneObject* map(SceneObject* o) const;
    template <class T> T* map(T* c) const {
        auto it = comps_.find(c);
        return it == comps_.end() ? c : static_cast<T*>(it->second);
    }

private:
    friend class SceneObject;
    std::unordered_map<const SceneObject*, SceneObject*> objects_;
    std::unordered_map<const Component*, Component*> comps_;
};

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    App& app() const { return app_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_ && !destroyed_; }
    void setActive(bool on);
    bool destroyed() const { return destroyed_; }
    // True while the object lives; false from the moment its destruction is asked for. Holders
    // of a plain pointer keep this to know when the pointer went stale.
    std::shared_ptr<const bool> lifeToken() const { return life_; }

    // Kept across scene loads (root objects only; a child is kept with its root).
    void keepAcrossLoads();
    bool keptAcrossLoads() const;

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    SceneObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    void setParent(SceneObject* parent, bool keepWorldPlacement = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    SceneObject& root();
    // A direct child by name, or a path of names separated by "/".
    SceneObject* findChild(std::string_view path) const;
    // The first descendant (depth first) with this name.
    SceneObject* findDescendant(std::string_view name, bool includeInactive = true) const;
    bool isDescendantOf(const SceneObject& other) const;

    // Placement.
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 lossyScale() const;
    Vec3 localToWorld(Vec3 local) const;
    Vec3 worldToLocal(Vec3 world) const;

    // Components. Adding to an active object wakes and enables the component at once.
    template <class T, class... A> T& add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& addExisting(std::unique_ptr<Component> c) { return attach(std::move(c)); }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Lookups by type are answered from a per-object index built on first use and dropped
    // whenever a component is added or destroyed, so hot paths (layout, drawing, hit tests)
    // pay for the type test once per object and type, not on every call.
    template <class T> T* get() const {
        const auto& found = lookup<T>();
        return found.empty() ? nullptr : static_cast<T*>(found.front());
    }
    template <class T> std::vector<T*> getAll() const {
        const auto& found = lookup<T>();
        std::vector<T*> out;
        out.reserve(found.size());
        for (void* p : found) out.push_back(static_cast<T*>(p));
        return out;
    }
    // Calls f(T&) for each component that is a T, in order, without making a list (for paths
    // that run every frame). If f adds or destroys components, the rest follow the new order.
    template <class T, class F> void forEach(F&& f) const {
        for (std::size_t i = 0;; ++i) {
            const auto& found = lookup<T>();
            if (i >= found.size()) return;
            f(*static_cast<T*>(found[i]));
        }
    }
    // This object and its descendants, depth first.
    template <class T> T* getInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = get<T>()) return t;
        for (auto* ch : children_)
            if (!ch->destroyed_)
                if (auto* t = ch->getInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getAllInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    // This object and its ancestors.
    template <class T> T* getInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (!includeInactive && !o->activeInHierarchy()) continue;
            if (auto* t = o->get<T>()) return t;
        }
        return nullptr;
    }

    // A copy of this object with its cloneable components and its children.
    SceneObject& clone(SceneObject* parent) const;
    SceneObject& clone(SceneObject* parent, Vec3 worldPosition, Quat worldRotation) const;

    void destroy();

private:
    friend class App;
    SceneObject(App& app, std::string name);

    Component& attach(std::unique_ptr<Component> c);
    // The index of lookups by type: the components (not destroyed) that are a T, in order.
    struct Lookup {
        const std::type_info* type;
        std::vector<void*> found;
    };
    template <class T> const std::vector<void*>& lookup() const {
        using U = std::remove_cv_t<T>;
        const std::type_info* type = &typeid(U);
        for (const auto& l : lookups_)
            if (l.type == type) return l.found;
        Lookup l{type, {}};
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<U*>(c.get())) l.found.push_back(static_cast<void*>(t));
        lookups_.push_back(std::move(l));
        return lookups_.back().found;
    }
    void componentsChanged();  // drops the lookup index; the App's scene version moves
    template <class T> void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : getAll<T>()) out.push_back(t);
        for (auto* ch : children_)
            if (!ch->destroyed_) ch->collect<T>(out, includeInactive);
    }
    SceneObject& cloneInto(SceneObject* parent, CloneMap& map, bool isRoot) const;
    void propagateActivation(bool becameActive);
    void markHierarchy(bool active);  // this object and its own-active descendants
    void refreshHierarchyFlag();      // from the parent's flag and the own flag, for the subtree
    void detach();

    App& app_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool activeInHierarchy_ = true;  // kept up to date: every component's every frame asks it
    bool destroyed_ = false;
    bool kept_ = false;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<Lookup> lookups_;
};

template <class T> T* Component::get() const { return object_->get<T>(); }
template <class T> T* Component::getInChildren(bool inc) const { return object_->getInChildren<T>(inc); }
template <class T> T* Component::getInParent(bool inc) const { return object_->getInParent<T>(inc); }

}  // namespace qb
