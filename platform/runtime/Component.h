#pragma once
// Components: behaviour attached to a scene object, called by the App in the frame order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Connection.h"
#include "platform/runtime/Routine.h"

namespace qb {

class App;
class SceneObject;
class CloneMap;

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    App& app() const;
    const std::string& name() const;  // the object's name

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    bool started() const { return started_; }
    // True while the component lives; false from the moment it or its object is being destroyed.
    std::shared_ptr<const bool> lifeToken() const { return life_; }

    // Routines started on this component. An inactive object starts none (logged).
    RoutineHandle startRoutine(Routine r);
    void stopRoutine(RoutineHandle h);
    void stopAllRoutines();
    bool isRoutineRunning(RoutineHandle h) const;

    // Delayed and repeating calls by name; stopping routines does not touch them.
    void invoke(const std::string& name, double delay, std::function<void()> fn);
    void invokeRepeating(const std::string& name, double first, double interval, std::function<void()> fn);
    void cancelInvoke(const std::string& name);
    void cancelAllInvokes();
    bool isInvoking(const std::string& name) const;

    // Registrations cut when this component is disabled or destroyed, or only when destroyed.
    void tieToEnabled(Connection c);
    void tieToLife(Connection c);

    // Shorthands for the object's searches.
    template <class T> T* get() const;
    template <class T> T* getInChildren(bool includeInactive = false) const;
    template <class T> T* getInParent(bool includeInactive = false) const;

    // Cloning: components that derive from Cloneable<T> are copied with their object.
    virtual std::unique_ptr<Component> cloneComponent() const { return nullptr; }
    // After a clone, references into the cloned subtree are pointed at the copies.
    virtual void remapReferences(const CloneMap&) {}

protected:
    Component(const Component& o) : enabled_(o.enabled_), life_(std::make_shared<bool>(true)) {}

    virtual void onWake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    // The App calls only the components that have these: the first call that reaches the empty
    // ones here takes the component off that list. An override never calls these.
    virtual void onFrame() { noFrame_ = true; }
    virtual void onFixedStep() { noFixedStep_ = true; }
    virtual void onDestroy() {}
    virtual void onFocus(bool /*focused*/) {}
    virtual void onPause(bool /*paused*/) {}
    virtual void onQuit() {}

private:
    friend class App;
    friend class SceneObject;

    void cutEnabledTies();

    SceneObject* object_ = nullptr;
    std::uint64_t seq_ = 0;
    bool enabled_ = true;
    bool woken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    bool noFrame_ = false;
    bool noFixedStep_ = false;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
    std::vector<Connection> enabledTies_;
    std::vector<Connection> lifeTies_;
};

template <class T>
class Cloneable : public Component {
public:
    std::unique_ptr<Component> cloneComponent() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

}  // namespace qb
