/*
 * Runs one client frame by frame: step() moves an integer nanosecond clock, then calls hooks,
 * component callbacks, routines and delayed calls in a fixed order and ends at safePoint(). Hooks,
 * frame callbacks and notices go through callInto(), which makes the App current and counts the
 * call depth. Destroying and scene loading may be asked for from inside that code, so they mark
 * and queue first, and safePoint() carries them out once inStep_ is off and callDepth_ is back to
 * zero. The component lists hold raw pointers into what objects_ owns, so flushDestroyed() takes
 * the pointers out before it frees anything.
 */
#include "platform/runtime/App.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/runtime/ScratchFolder.h"

namespace qb {

namespace {
thread_local App* tlsCurrent = nullptr;
// Apps alive on this thread, oldest first. The destructor erases the App from the list of the
// thread it runs on, so an App has to be destroyed on the thread that made it.
thread_local std::vector<App*> tlsAlive;

constexpr std::int64_t kFixedNs = 20'000'000;  // 0.02 s
// Bounds the catch-up after a huge dt: 100000 steps of 0.02 s are 2000 s of game time in one
// frame.
constexpr int kMaxFixedStepsPerFrame = 100000;

}  // namespace

std::int64_t toGameNs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

App* App::current() {
    if (tlsCurrent) return tlsCurrent;
    return tlsAlive.empty() ? nullptr : tlsAlive.back();
}

// Scopes nest by each remembering the App it replaced, so they have to end in the reverse order of
// their making.
App::Scope::Scope(App& app) : previous_(tlsCurrent) { tlsCurrent = &app; }
App::Scope::~Scope() { tlsCurrent = previous_; }

App::CallGuard::CallGuard(App& a) : app(a), previous(tlsCurrent) {
    tlsCurrent = &a;
    ++a.callDepth_;
}

App::CallGuard::~CallGuard() {
    --app.callDepth_;
    tlsCurrent = previous;
    // Only the outermost guard reaches the safe point: with two nested calls the depth goes 2, 1,
    // 0 and the work happens at 0. During a step the guard leaves it to the end of step(), since
    // the phases still hold component pointers.
    if (app.callDepth_ == 0 && !app.inStep_) app.safePoint();
}

// Members are initialised in the order they are declared, and options_ comes first there, so
// random_ can read its seed from it.
App::App(AppOptions options)
    : options_(std::move(options)), random_(options_.seed), routines_(*this), calls_(*this), services_(*this) {
    if (options_.persistentPath.empty()) {
        persistentPath_ = makeScratchFolder("qb-" + options_.name);
        // Ownership makes the destructor delete the folder and makes durableFiles() answer false.
        // A path given in the options is left in place.
        ownsPersistentPath_ = true;
    } else {
        persistentPath_ = options_.persistentPath;
        std::error_code ec;
        std::filesystem::create_directories(persistentPath_, ec);
    }
    resourcesPath_ = options_.resourcesPath.empty() ? std::string(QB_SOURCE_DIR) + "/resources" : options_.resourcesPath;
    std::string level = options_.consoleLogLevel;
    if (level.empty())
        if (const char* env = std::getenv("QUIZBINGO_LOG_LEVEL")) level = env;
    auto consoleLevel = parseLogLevel(level, spdlog::level::warn);
    log_ = makeAppLogger(options_.name, consoleLevel);
    log_->set_level(consoleLevel);
    tlsAlive.push_back(this);
}

App::~App() {
    {
        CallGuard g(*this);
        // Everything is marked before the first onDisable or onDestroy runs, so a callback that
        // asks for another component through instance() gets null rather than one already torn
        // down.
        inStep_ = true;  // hold the safe point until every object is marked
        for (auto& o : objects_) {
            o->destroyed_ = true;
            *o->life_ = false;
        }
        for (auto* c : comps_) {
            c->destroyed_ = true;
            *c->life_ = false;
        }
        for (auto& o : objects_) o->componentsChanged();
        // The marks above bypass destroy(), so the flag is set by hand; without it the flush would
        // find nothing to do.
        pendingDestroy_ = true;
        // Lifting the hold before the block ends lets the guard's destructor run the flush.
        inStep_ = false;
    }
    // Does nothing unless something is still pending after the guard's own flush.
    flushDestroyed();
    routines_.sweep();
    for (auto& phase : hooks_) phase.clear();
    services_.clear();
    std::erase(tlsAlive, this);
    if (tlsCurrent == this) tlsCurrent = nullptr;
    if (ownsPersistentPath_) {
        std::error_code ec;
        std::filesystem::remove_all(persistentPath_, ec);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame

void App::step(double dt) {
    // A bad dt still gives a whole frame, only with no time passing.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    Scope scope(*this);
    inStep_ = true;
    const std::int64_t dtNs = toGameNs(dt);
    // Taken back from the rounded nanoseconds so that the frame times add up to the clock: a dt of
    // 1/60 becomes 16666667 ns, and deltaTime() reports 0.016666667.
    dt_ = static_cast<double>(dtNs) * 1e-9;
    timeNs_ += dtNs;
    ++frame_;

    runHooks(Phase::Pump);
    runHooks(Phase::Input);
    fixedAccNs_ += dtNs;
    runFixedSteps();
    runStarts();
    runFrameUpdates();
    routines_.runFrame();
    calls_.run();
    runHooks(Phase::Tweens);
    runHooks(Phase::Draw);
    routines_.runEndOfFrame();
    runHooks(Phase::EndOfFrame);

    // Cleared before the safe point, which is the place where the work held back during the frame
    // is done.
    inStep_ = false;
    safePoint();
}

void App::run(double seconds, double dt) {
    // A step of zero would never bring the clock to the end, so a dt that is zero or negative is
    // replaced.
    if (dt <= 0) dt = 0.02;
    // The last step is cut to what remains, so the clock lands on the end exactly: run(0.05, 0.02)
    // steps 20, 20 and 10 ms.
    const std::int64_t end = timeNs_ + toGameNs(seconds);
    while (timeNs_ < end && !quitRequested_) step(std::min(dt, static_cast<double>(end - timeNs_) * 1e-9));
}

void App::runHooks(Phase p) {
    auto& hooks = hooks_[static_cast<std::size_t>(p)];
    const std::size_t n = hooks.size();  // what is added meanwhile runs in the next pass
    // Goes by index because a hook may add another one and make the vector reallocate.
    for (std::size_t i = 0; i < n; ++i) {
        if (!hooks[i].fn) continue;
        auto fn = hooks[i].fn;  // a hook may remove itself
        callInto(*fn);
    }
    // Removed hooks keep their slot until the pass is over, so the indexes of the loop above stay
    // right. All phases are swept because removeHook() may have hit any of them.
    if (hooksRemoved_) {
        hooksRemoved_ = false;
        for (auto& phase : hooks_) std::erase_if(phase, [](const Hook& h) { return !h.fn; });
    }
}

int App::addHook(Phase phase, std::function<void()> fn) {
    // One counter serves all phases, which lets removeHook() find a hook by its id alone.
    int id = nextHookId_++;
    auto shared = fn ? std::make_shared<const std::function<void()>>(std::move(fn)) : nullptr;
    hooks_[static_cast<std::size_t>(phase)].push_back({id, std::move(shared)});
    return id;
}

void App::removeHook(int id) {
    for (auto& phase : hooks_)
        for (auto& h : phase)
            if (h.id == id && h.fn) {
                // Only drops the function; a pass that is running it holds its own count and can
                // finish. An unknown or already removed id changes nothing.
                h.fn = nullptr;
                hooksRemoved_ = true;
            }
}

void App::runFixedSteps() {
    int steps = 0;
    // What is left under one step carries over to the next frame: 50 ms on an empty accumulator
    // runs two steps and keeps 10 ms. The clock has already moved for the whole frame, so time()
    // is the same in each of these steps.
    while (fixedAccNs_ >= kFixedNs && steps < kMaxFixedStepsPerFrame) {
        fixedAccNs_ -= kFixedNs;
        ++fixedCount_;
        ++steps;
        walkCallable(fixedComps_, fixedCallable_, [](Component& c) { c.onFixedStep(); }, &Component::noFixedStep_);
        routines_.runFixedStep();
        runHooks(Phase::FixedStep);
    }
    // At the cap the rest of the backlog is dropped; otherwise the following frames would have to
    // work it off as well.
    if (steps == kMaxFixedStepsPerFrame) fixedAccNs_ = 0;
}

void App::runStarts() {
    // The queue is moved out first, so a component queued by some onStart() waits for the next
    // frame instead of growing the list being walked.
    auto queue = std::move(startQueue_);
    startQueue_.clear();
    for (Component* c : queue) {
        c->startQueued_ = false;
        if (c->destroyed_ || c->started_) continue;
        // An inactive component leaves the queue unstarted. With startQueued_ cleared,
        // wakeAndEnable() can queue it again when it is next enabled.
        if (c->isActiveAndEnabled()) {
            c->started_ = true;
            // Being started is part of what callable() tests, so the lists of callable components
            // have to be rebuilt.
            touchActivity();
            callInto([c] { c->onStart(); });
        }
    }
}

namespace {
bool callable(const Component* c) { return c && c->started() && c->isActiveAndEnabled(); }
}  // namespace

// Calls `call` on every callable component of `all` in its order, as a walk over the whole list
// would, then takes out of `all` those whose `left` flag the call set (the empty default ran).
// The components added meanwhile wait for the next walk.
template <class Call>
void App::walkCallable(std::vector<Component*>& all, CallableList& list, Call call, bool Component::*left) {
    const std::size_t n = all.size();
    if (list.activity != activity_) {
        list.at.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (callable(all[i])) list.at.push_back(i);
        list.activity = activity_;
    }
    bool drop = false;
    std::size_t next = n;  // where a walk over the whole list goes on, once something moved
    for (std::size_t i : list.at) {
        if (activity_ != list.activity) {
            next = i;
            break;
        }
        // Every change to what callable() reads moves the activity: while it stands, the list
        // made at it holds only callable components.
        Component* c = all[i];
        callInto([&] {
            call(*c);
            drop = drop || c->*left;
        });
        // The call may have enabled, disabled or started something, so the list can no longer be
        // trusted for the rest of this walk.
        if (activity_ != list.activity) {
            next = i + 1;
            break;
        }
    }
    // Finishes over the full list, testing each component. With callable positions 1, 4 and 7, if
    // the one at 4 enables the one at 5, the walk goes on from 5 and calls it now; one enabled at
    // 2 waits for the next walk.
    for (std::size_t i = next; i < n; ++i) {
        Component* c = all[i];
        if (callable(c))
            callInto([&] {
                call(*c);
                drop = drop || c->*left;
            });
    }
    if (drop) {
        std::erase_if(all, [left](Component* c) { return c->*left; });
        // Erasing shifted the positions kept in the list. activity_ starts at 1 and only grows, so
        // 0 forces a rebuild.
        list.activity = 0;
    }
}

void App::runFrameUpdates() {
    walkCallable(frameComps_, frameCallable_, [](Component& c) { c.onFrame(); }, &Component::noFrame_);
}

// ---------------------------------------------------------------------------------------------
// Objects and components

SceneObject& App::createObject(std::string n, SceneObject* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(n)));
    SceneObject& ref = *obj;
    objects_.push_back(std::move(obj));
    // A parent already marked for destruction is treated as none, and the new object becomes a
    // root.
    if (parent && !parent->destroyed_) {
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(&ref);
    }
    return ref;
}

std::vector<SceneObject*> App::roots() const {
    std::vector<SceneObject*> out;
    for (auto* r : roots_)
        if (!r->destroyed_) out.push_back(r);
    return out;
}

// For "a/b" each root named "a" is asked for the child "b", and an inactive match is passed over
// in favour of a later root. A plain name that matches no active root is then looked for below the
// active roots; a path is not.
SceneObject* App::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto* r : roots_) {
        if (r->destroyed_ || r->name_ != first) continue;
        SceneObject* o = slash == std::string_view::npos ? r : r->findChild(path.substr(slash + 1));
        if (o && o->activeInHierarchy()) return o;
    }
    if (slash != std::string_view::npos) return nullptr;
    for (auto* r : roots_) {
        if (r->destroyed_ || !r->activeInHierarchy()) continue;
        if (auto* d = r->findDescendant(path, false)) return d;
    }
    return nullptr;
}

SceneObject* App::findWithTag(std::string_view tag) const {
    std::function<SceneObject*(SceneObject*)> walk = [&](SceneObject* o) -> SceneObject* {
        // Stopping at an inactive object hides its whole subtree, so the object's own flag is
        // enough here and the hierarchy need not be asked.
        if (o->destroyed_ || !o->active_) return nullptr;
        if (o->tag_ == tag) return o;
        for (auto* ch : o->children_)
            if (auto* f = walk(ch)) return f;
        return nullptr;
    };
    for (auto* r : roots_)
        if (auto* f = walk(r)) return f;
    return nullptr;
}

void App::registerComponent(Component& c) {
    c.seq_ = nextSeq_++;
    touchActivity();
    comps_.push_back(&c);
    // Each new component enters both lists, whether or not it overrides the callbacks.
    // walkCallable() drops it from a list after the empty default has run once.
    frameComps_.push_back(&c);
    fixedComps_.push_back(&c);
}

void App::wakeAndEnable(Component& c) {
    if (c.destroyed_) return;
    if (!c.woken_) {
        // Set before the call so that a nested activation from inside onWake() cannot wake the
        // component a second time.
        c.woken_ = true;
        c.onWake();
        // onWake() may have destroyed the component or switched its object off, and then it must
        // not be enabled.
        if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
    }
    if (c.enabled_ && !c.enableCalled_) {
        c.enableCalled_ = true;
        c.onEnable();
        // onStart() comes once in a component's life: enabling it again later calls onEnable() but
        // queues no new start.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
    }
}

void App::disableComponent(Component& c) {
    // Pairs the callbacks: onDisable() runs only after an onEnable() that has not been answered
    // yet.
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    c.onDisable();
    c.cutEnabledTies();
}

void App::destroy(SceneObject& o) {
    if (o.destroyed_) return;
    std::function<void(SceneObject&)> mark = [&](SceneObject& x) {
        x.destroyed_ = true;
        *x.life_ = false;
        x.componentsChanged();
        // Only the life flag falls here; the component's destroyed_ is set later in
        // finishComponent(), when its last callbacks run.
        for (auto& c : x.components_) *c->life_ = false;
        for (auto* ch : x.children_) mark(*ch);
    };
    mark(o);
    pendingDestroy_ = true;
    // With no code of the App running the object is freed here, so the caller must not use the
    // reference afterwards.
    if (callDepth_ == 0 && !inStep_) safePoint();
}

void App::destroy(Component& c) {
    if (c.destroyed_) return;
    c.destroyed_ = true;
    *c.life_ = false;
    c.object_->componentsChanged();
    pendingComponentDestroy_.push_back(&c);
    pendingDestroy_ = true;
    if (callDepth_ == 0 && !inStep_) safePoint();
}

void App::finishComponent(Component& c) {
    c.destroyed_ = true;
    *c.life_ = false;
    c.object_->componentsChanged();
    callInto([&] {
        if (c.enableCalled_) {
            c.enableCalled_ = false;
            c.onDisable();
        }
        // A component that never woke gets no onDestroy(), just as one that was not enabled gets
        // no onDisable().
        if (c.woken_) c.onDestroy();
    });
    c.cutEnabledTies();
    for (auto& t : c.lifeTies_) t.disconnect();
    c.lifeTies_.clear();
    // Routines, delayed calls and instance entries all refer to the component, so they are
    // released before flushDestroyed() frees it.
    routines_.stopAll(c);
    calls_.cancel(c, nullptr);
    releaseInstances(c);
}

void App::destroyNow(SceneObject& o) {
    for (auto& c : o.components_) finishComponent(*c);
    // Works on a copy, since the callbacks of a child may change the list of children.
    auto kids = o.children_;
    for (auto* ch : kids) destroyNow(*ch);
}

void App::flushDestroyed() {
    // Callbacks may destroy more: repeat until nothing is pending.
    for (int round = 0; pendingDestroy_ && round < 1000; ++round) {
        pendingDestroy_ = false;
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        std::vector<SceneObject*> tops;
        for (auto& o : objects_)
            if (o->destroyed_ && (!o->parent_ || !o->parent_->destroyed_)) tops.push_back(o.get());
        // A component whose object goes as well is finished by destroyNow(); doing it here too
        // would run its onDestroy() twice.
        for (auto* c : comps)
            if (!c->object_->destroyed_) finishComponent(*c);
        for (auto* o : tops) destroyNow(*o);
        routines_.sweep();
        // Forget the pointers, then free.
        std::erase_if(comps_, [](Component* c) { return c->destroyed_; });
        std::erase_if(frameComps_, [](Component* c) { return c->destroyed_; });
        std::erase_if(fixedComps_, [](Component* c) { return c->destroyed_; });
        // The erasures above shifted the positions both lists keep.
        frameCallable_.activity = fixedCallable_.activity = 0;
        std::erase_if(startQueue_, [](Component* c) { return c->destroyed_; });
        calls_.dropDestroyed();
        for (auto* c : comps) {
            SceneObject* owner = c->object_;
            std::erase_if(owner->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            owner->componentsChanged();
        }
        for (auto* o : tops) o->detach();
        // Answers kept by an object's address must not pass to a new object made there.
        if (std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; }) > 0) touchStructure();
    }
}

void App::safePoint() {
    // Destruction is flushed only here, where no code of this App is on the stack: whoever asked
    // for it (a handler, a routine, a delayed call) usually still runs inside the component or
    // object being destroyed, and freeing it at once would pull it out from under that caller.
    // One at a time: the handlers the flush and the load call end in a call guard, and a safe
    // point entered again from there would load the next scene, or free objects, while this one
    // still walks the old ones (what they destroy is flushed by the running loop).
    if (inSafePoint_) return;
    inSafePoint_ = true;
    if (pendingDestroy_) flushDestroyed();
    if (pendingScene_) {
        int index = *pendingScene_;
        // Emptied before the load, so that a load requested by the scene's builder is kept for the
        // next safe point rather than wiped.
        pendingScene_.reset();
        doLoadScene(index);
    }
    inSafePoint_ = false;
}

void App::forEachComponent(const std::function<void(Component&)>& fn) {
    const std::size_t n = comps_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = comps_[i];
        // A component that is not awake, or not active and enabled, gets no focus, pause or quit
        // notice.
        if (c && c->woken_ && c->isActiveAndEnabled()) callInto([&] { fn(*c); });
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes

int App::addScene(std::string n, SceneBuilder builder) {
    scenes_.emplace_back(std::move(n), std::move(builder));
    return static_cast<int>(scenes_.size()) - 1;
}

void App::loadScene(int index) {
    // The current scene stays when the index is bad. reloadScene() before any load ends here too,
    // with index -1.
    if (index < 0 || index >= static_cast<int>(scenes_.size())) {
        log_->error("scene {} is not known ({} scenes)", index, scenes_.size());
        return;
    }
    // Only one request is held, so of two loads asked for in the same frame the later one wins.
    if (inStep_ || callDepth_ > 0) pendingScene_ = index;
    else doLoadScene(index);
}

void App::loadScene(const std::string& n) {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].first == n) return loadScene(static_cast<int>(i));
    log_->error("scene \"{}\" is not known", n);
}

std::string App::sceneName() const {
    return sceneIndex_ >= 0 ? scenes_[static_cast<std::size_t>(sceneIndex_)].first : std::string();
}

void App::doLoadScene(int index) {
    // Mark every root first: destroy() alone would free at once here and change roots_.
    const bool wasInStep = inStep_;
    inStep_ = true;
    // Roots marked as kept survive with their children. The walk uses a copy of the list.
    for (auto* r : std::vector<SceneObject*>(roots_))
        if (!r->kept_) destroy(*r);
    inStep_ = wasInStep;
    flushDestroyed();
    // Set between the flush and the build: the old scene's last callbacks still see the old index,
    // and the builder sees the new one.
    sceneIndex_ = index;
    // Copied because the builder may call addScene(), which can move the stored one while it runs.
    auto builder = scenes_[static_cast<std::size_t>(index)].second;
    inStep_ = true;  // objects built now wake now; what they destroy goes at the end of the build
    callInto([&] { builder(*this); });
    inStep_ = false;
    if (pendingDestroy_) flushDestroyed();
}

// ---------------------------------------------------------------------------------------------
// Notices

void App::notifyFocus(bool focused) {
    forEachComponent([focused](Component& c) { c.onFocus(focused); });
}

void App::notifyPause(bool paused) {
    forEachComponent([paused](Component& c) { c.onPause(paused); });
}

void App::quit() {
    // Once the notices have gone out, a further call sends no second round.
    if (quitRequested_) return;
    forEachComponent([](Component& c) { c.onQuit(); });
    quitRequested_ = true;
}

LocalDateTime App::localNow() const {
    if (options_.localClock) return options_.localClock(time());
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C library counts years from 1900 and months from 0, so tm_year 126 and tm_mon 0 become
    // 2026 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// ---------------------------------------------------------------------------------------------
// Singletons

bool App::claimInstance(Component& self, std::type_index type, InstancePolicy policy) {
    // The cache also remembers that a type has no instance, so it must be emptied before a claim
    // changes the map.
    instanceHits_ = {};
    Component* cur = nullptr;
    if (auto it = instances_.find(type); it != instances_.end()) cur = it->second;
    // An instance waiting to be freed still stands in the map, but it must not turn a newcomer
    // away.
    if (cur && (cur->destroyed_ || cur->object_->destroyed_)) cur = nullptr;
    if (!cur || cur == &self) {
        instances_[type] = &self;
        return true;
    }
    switch (policy) {
        case InstancePolicy::FirstWinsRemoveObject: destroy(self.object()); return false;
        case InstancePolicy::FirstWinsRemoveComponent: destroy(self); return false;
        case InstancePolicy::FirstWinsKeep: return false;
        case InstancePolicy::NewestWins: instances_[type] = &self; return true;
        case InstancePolicy::NewestWinsRemoveOld:
            // The newcomer takes the entry before the old object goes; releaseInstances() erases
            // only entries that point to the component being finished, so this one stays.
            instances_[type] = &self;
            destroy(cur->object());
            return true;
    }
    return false;
}

Component* App::instance(std::type_index type) const {
    const char* name = type.name();
    // Names lie next to each other in any order: mix every bit of the address into the slot.
    const std::uint64_t mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name)) * 0x9E3779B97F4A7C15ull;
    // The top six bits give a slot from 0 to 63. Types that share a slot overwrite each other, and
    // comparing the name's address keeps one from getting the other's answer.
    auto& hit = instanceHits_[static_cast<std::size_t>(mixed >> 58)];
    Component* c = nullptr;
    if (hit.name == name) {
        c = hit.instance;
    } else {
        // A type with no instance is remembered as none too: some are asked for every frame
        // by Apps that never have one.
        auto it = instances_.find(type);
        c = it == instances_.end() ? nullptr : it->second;
        hit = {name, c};
    }
    // Tested on every call, cached or not, because a component can be marked destroyed some time
    // before its entry is released.
    if (!c || c->destroyed_ || c->object_->destroyed_) return nullptr;
    return c;
}

void App::releaseInstances(const Component& c) {
    instanceHits_ = {};
    // One component may be the instance of several types, so the whole map is searched by value.
    std::erase_if(instances_, [&](const auto& kv) { return kv.second == &c; });
}

LogCapture& App::captureLog() {
    if (!capture_) {
        capture_ = std::make_shared<LogCapture>();
        log_->sinks().push_back(capture_);
        // The logger's own level is checked before any sink sees a message, so the capture would
        // miss the lower levels without this.
        log_->set_level(spdlog::level::trace);
    }
    return *capture_;
}

}  // namespace qb
