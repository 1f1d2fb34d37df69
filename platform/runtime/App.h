#pragma once
// One running client: its clock, scene, objects, random generator, log, singletons, events and
// per-App services. Several Apps can run in one process; nothing here is process-wide.
//
// Frame order of step(dt):
//   Pump hooks (network, HTTP) -> Input hooks -> due fixed steps (components, fixed-step
//   routines, FixedStep hooks) -> start -> frame updates -> routines -> delayed calls ->
//   Tween hooks -> Draw hooks -> end-of-frame routines -> EndOfFrame hooks -> safe point
//   (deferred destruction, then a requested scene load).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/DelayedCalls.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Random.h"
#include "platform/runtime/RoutineScheduler.h"
#include "platform/runtime/SceneObject.h"
#include "platform/runtime/TypeRegistry.h"

namespace qb {

struct LocalDateTime {
    int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

enum class Phase { Pump, Input, FixedStep, Tweens, Draw, EndOfFrame };

enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

struct Screen {
    int width = 1080;
    int height = 1920;
    Orientation orientation = Orientation::Portrait;
    int sleepTimeout = -2;  // -1 never sleep, -2 system setting
    float dpi = 160;
};

struct AppOptions {
    std::string name = "app";
    std::string persistentPath;              // created when missing; empty: a fresh temp folder
    std::string resourcesPath;               // built-in resources; empty: the source tree's
    std::optional<std::uint64_t> seed;       // none: unseeded
    std::string consoleLogLevel;             // empty: $QUIZBINGO_LOG_LEVEL, else "warn"
    std::function<LocalDateTime(double gameTime)> localClock;  // none: the system's local time
    // Whole-file writes flushed to the disk before they count, so that they survive a power cut.
    // Off for a folder that is thrown away with the run (a simulation's), where the flushes
    // cost much and keep nothing; a fresh temp folder (persistentPath empty) is never flushed.
    bool durableFiles = true;
};

// How a singleton's second copy behaves when it wakes.
enum class InstancePolicy {
    FirstWinsRemoveObject,     // the copy destroys its whole object
    FirstWinsRemoveComponent,  // the copy destroys only its component
    FirstWinsKeep,             // the copy stays but is not the instance
    NewestWins,                // the copy becomes the instance; the old one stays
    NewestWinsRemoveOld,       // the copy becomes the instance; the old one's object is destroyed
};

using SceneBuilder = std::function<void(App&)>;

// Seconds of game time as the App's clock counts them: nanoseconds, rounded; 0 for a negative
// or not finite time.
std::int64_t toGameNs(double seconds);

class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The App whose code runs now: set while an App steps or calls into a component; else the
    // newest App alive on this thread.
    static App* current();
    class Scope {  // makes an App current for a block
    public:
        explicit Scope(App& app);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        App* previous_;
    };

    const std::string& name() const { return options_.name; }
    const std::string& persistentPath() const { return persistentPath_; }
    bool durableFiles() const { return options_.durableFiles && !ownsPersistentPath_; }
    const std::string& resourcesPath() const { return resourcesPath_; }

    // Clock.
    void step(double dt);                 // one frame of dt seconds
    void run(double seconds, double dt);  // steps until seconds of game time have passed
    double time() const { return static_cast<double>(timeNs_) * 1e-9; }
    std::int64_t timeNs() const { return timeNs_; }
    double deltaTime() const { return dt_; }
    double fixedDeltaTime() const { return 0.02; }
    std::int64_t frameCount() const { return frame_; }
    std::uint64_t fixedStepCount() const { return fixedCount_; }
    LocalDateTime localNow() const;
    void setLocalClock(std::function<LocalDateTime(double)> clock) { options_.localClock = std::move(clock); }
    bool inStep() const { return inStep_; }

    // Objects.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    SceneObject* find(std::string_view nameOrPath) const;  // active objects, "a/b" paths from a root
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> roots() const;
    template <class T> T* findComponent(bool includeInactive = false) const {
        for (auto* r : roots())
            if (auto* t = r->getInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* r : roots())
            for (auto* t : r->getAllInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }
    void destroy(SceneObject& o);  // deferred while code of this App runs
    void destroy(Component& c);

    // Scenes: builders by index and name; a load destroys every object not kept across loads.
    int addScene(std::string name, SceneBuilder builder);
    void loadScene(int index);              // deferred to the safe point while code runs
    void loadScene(const std::string& name);
    void reloadScene() { loadScene(sceneIndex_); }
    int sceneIndex() const { return sceneIndex_; }
    std::string sceneName() const;

    // Notices.
    void notifyFocus(bool focused);
    void notifyPause(bool paused);
    void quit();  // quit notices to every component, then quitRequested() is true
    bool quitRequested() const { return quitRequested_; }
    void setRunInBackground(bool on) { runInBackground_ = on; }
    bool runInBackground() const { return runInBackground_; }

    Screen& screen() { return screen_; }

    // Moves whenever the tree's structure, an object's activation or a component's presence or
    // enabled state changes; code that changes a value caches are derived from (a rectangle's
    // shape) moves it too. Caches derived from the tree keep the version they were made at.
    std::uint64_t sceneVersion() const { return sceneVersion_; }
    void touchScene() { ++sceneVersion_; }
    // Moves with the scene version where the tree's structure, an object's activation or a
    // component's presence or enabled state changes, and for the settings marked with
    // touchStructure(); not for values such as a rectangle's shape, which move the scene
    // version alone. Whatever depends on which objects are live and where, and on nothing
    // else, keeps this one and is not worked out again when only a rectangle moved.
    std::uint64_t structureVersion() const { return structureVersion_; }
    void touchStructure() {
        ++sceneVersion_;
        ++structureVersion_;
    }

    // Hooks run in their phase, in the order they were added.
    int addHook(Phase phase, std::function<void()> fn);
    void removeHook(int id);

    // The one way to a per-App service or state: `app.service<HttpClient>()`. Made on first use
    // with (App&) or (), destroyed with the App (the newest first, after every object).
    template <class T> T& service() { return services_.template get<T>(); }
    template <class T> bool hasService() const { return services_.template has<T>(); }

    // Singletons.
    // In a component's onWake: returns true when this copy is (now) the instance.
    bool claimInstance(Component& self, std::type_index type, InstancePolicy policy);
    Component* instance(std::type_index type) const;
    void releaseInstances(const Component& c);

    RoutineScheduler& routines() { return routines_; }
    DelayedCalls& delayedCalls() { return calls_; }
    Random& random() { return random_; }
    spdlog::logger& log() { return *log_; }
    std::shared_ptr<spdlog::logger> logger() { return log_; }
    LogCapture& captureLog();  // attached on first call; keeps every level

    // Call user code with this App current and destruction deferred until the outermost call.
    template <class F> void callInto(F&& f) {
        CallGuard g(*this);
        f();
    }

private:
    friend class SceneObject;
    friend class Component;
    struct CallGuard {
        explicit CallGuard(App& a);
        ~CallGuard();
        App& app;
        App* previous;
    };
    struct Hook {
        int id;
        // Shared, so that a pass holds the hook it runs by a count, not a copy of its
        // captures; null once removed.
        std::shared_ptr<const std::function<void()>> fn;
    };
    static constexpr std::size_t kPhases = static_cast<std::size_t>(Phase::EndOfFrame) + 1;
    void registerComponent(Component& c);
    void wakeAndEnable(Component& c);
    void disableComponent(Component& c);
    void queueStart(Component& c);
    void runHooks(Phase p);
    void runFixedSteps();
    void runStarts();
    void runFrameUpdates();
    // Which components a walk calls depends only on what moves this: activation, enabled
    // state, presence and start. Between two moves a walk visits only the components that were
    // callable at the first, most of a scene being idle or hidden.
    void touchActivity() { ++activity_; }
    struct CallableList {
        std::uint64_t activity = 0;  // 0: to be made again
        std::vector<std::size_t> at;  // positions in the full list, in its order
    };
    template <class Call>
    void walkCallable(std::vector<Component*>& all, CallableList& callable, Call call, bool Component::*left);
    void safePoint();
    void flushDestroyed();
    void destroyNow(SceneObject& o);
    void finishComponent(Component& c);
    void doLoadScene(int index);
    void forEachComponent(const std::function<void(Component&)>& fn);

    AppOptions options_;
    std::string persistentPath_;
    std::string resourcesPath_;
    bool ownsPersistentPath_ = false;
    std::shared_ptr<spdlog::logger> log_;
    std::shared_ptr<LogCapture> capture_;
    Random random_;
    RoutineScheduler routines_;

    std::int64_t timeNs_ = 0;
    double dt_ = 0;
    std::int64_t frame_ = 0;
    std::int64_t fixedAccNs_ = 0;
    std::uint64_t fixedCount_ = 0;
    bool inStep_ = false;
    int callDepth_ = 0;
    bool inSafePoint_ = false;

    std::vector<std::unique_ptr<SceneObject>> objects_;  // every object, roots and children
    std::vector<SceneObject*> roots_;
    std::vector<Component*> comps_;  // creation order; null where destroyed
    // The components that may have a frame update or a fixed step, in creation order: most have
    // neither, and a frame visits only these.
    std::vector<Component*> frameComps_;
    std::vector<Component*> fixedComps_;
    std::uint64_t activity_ = 1;
    CallableList frameCallable_, fixedCallable_;
    std::uint64_t nextSeq_ = 1;
    std::vector<Component*> startQueue_;
    bool pendingDestroy_ = false;
    std::vector<Component*> pendingComponentDestroy_;

    std::vector<std::pair<std::string, SceneBuilder>> scenes_;
    int sceneIndex_ = -1;
    std::optional<int> pendingScene_;

    DelayedCalls calls_;

    std::array<std::vector<Hook>, kPhases> hooks_;  // by phase, in the order added
    bool hooksRemoved_ = false;  // some hook's fn is null and waits to be taken out
    int nextHookId_ = 1;

    TypeRegistry<App> services_;
    std::unordered_map<std::type_index, Component*> instances_;
    // The map's recent answers by the address of the type's name, which is one per type in the
    // program: a hash of a type_index hashes the whole name, and some types are asked for by
    // many components every frame. Emptied whenever the map changes.
    struct InstanceHit {
        const char* name = nullptr;
        Component* instance = nullptr;
    };
    mutable std::array<InstanceHit, 64> instanceHits_{};

    Screen screen_;
    std::uint64_t sceneVersion_ = 1;
    std::uint64_t structureVersion_ = 1;
    bool quitRequested_ = false;
    bool runInBackground_ = false;
};

// The singleton of type T in the current App (null when none).
template <class T> T* instanceOf() {
    App* a = App::current();
    return a ? static_cast<T*>(a->instance(std::type_index(typeid(T)))) : nullptr;
}
template <class T> bool claimInstance(T& self, InstancePolicy policy) {
    return self.app().claimInstance(self, std::type_index(typeid(T)), policy);
}

}  // namespace qb
