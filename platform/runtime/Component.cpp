/*
 * Connects a component to the App that runs it. Routines and delayed calls are held by App-wide
 * services that are given the component as owner, while the enabled flag and the connection ties
 * stay here. The App is reached through object_, so the routine methods test that pointer first,
 * and the invoke family is for components already attached to an object.
 */
#include "platform/runtime/Component.h"

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

Component::~Component() = default;

App& Component::app() const { return object_->app(); }

const std::string& Component::name() const { return object_->name(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on || destroyed_) return;
    enabled_ = on;
    if (object_) {
        app().touchStructure();
        app().touchActivity();
    }
    // The new flag is stored even when the object is inactive or the component not yet woken; only
    // a woken component on an active object is handed to the App at once.
    if (!object_ || !object_->activeInHierarchy() || !woken_) return;
    if (on) app().wakeAndEnable(*this);
    else app().disableComponent(*this);
}

RoutineHandle Component::startRoutine(Routine r) {
    if (!object_ || destroyed_ || !object_->activeInHierarchy()) {
        // Without an object there is no App to log through, so that case just returns the empty
        // handle.
        if (object_)
            app().log().error("routine not started: object \"{}\" is inactive", object_->name());
        return {};
    }
    return app().routines().start(*this, std::move(r));
}

void Component::stopRoutine(RoutineHandle h) {
    if (object_) app().routines().stop(h);
}

void Component::stopAllRoutines() {
    if (object_) app().routines().stopAll(*this);
}

bool Component::isRoutineRunning(RoutineHandle h) const {
    return object_ && app().routines().isRunning(h);
}

void Component::invoke(const std::string& n, double delay, std::function<void()> fn) {
    if (destroyed_) return;
    app().delayedCalls().add(*this, n, delay, 0, std::move(fn));
}

void Component::invokeRepeating(const std::string& n, double first, double interval, std::function<void()> fn) {
    if (destroyed_) return;
    app().delayedCalls().add(*this, n, first, interval, std::move(fn));
}

void Component::cancelInvoke(const std::string& n) { app().delayedCalls().cancel(*this, &n); }

void Component::cancelAllInvokes() { app().delayedCalls().cancel(*this, nullptr); }

bool Component::isInvoking(const std::string& n) const { return app().delayedCalls().has(*this, n); }

void Component::tieToEnabled(Connection c) {
    // Dropping ties already cut keeps the list from growing when handlers come and go while the
    // component stays enabled.
    std::erase_if(enabledTies_, [](const Connection& t) { return !t.connected(); });
    enabledTies_.push_back(std::move(c));
}

void Component::tieToLife(Connection c) {
    std::erase_if(lifeTies_, [](const Connection& t) { return !t.connected(); });
    lifeTies_.push_back(std::move(c));
}

void Component::cutEnabledTies() {
    auto ties = std::move(enabledTies_);
    enabledTies_.clear();
    for (auto& t : ties) t.disconnect();
}

}  // namespace qb
