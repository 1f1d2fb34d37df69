#pragma once
// The App's routine scheduler. Entries are kept in start order; what starts during a pass is
// first visited by the next pass; stopped and finished entries are swept at safe points.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Routine.h"

namespace qb {

class App;

struct RoutineEntry {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    Routine::Handle handle;
    WaitKind kind = WaitKind::None;
    std::int64_t wakeNs = 0;        // Seconds
    std::int64_t waitFrame = 0;     // frame in which the wait began
    std::uint64_t waitFixed = 0;    // fixed-step count when the wait began
    std::uint64_t nestedId = 0;     // Nested
    std::function<bool()> until;    // Until
    bool running = false;
    bool stopped = false;
    bool done = false;
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(App& app) : app_(app) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Takes the routine and runs it at once up to its first wait.
    RoutineHandle start(Component& owner, Routine routine);
    void stop(RoutineHandle h);
    void stopAll(const Component& owner);
    bool isRunning(RoutineHandle h) const;
    std::size_t count() const;                        // live routines
    std::size_t count(const Component& owner) const;  // live routines of one component

    void runFrame();       // time, next-frame, until and nested waits
    void runFixedStep();   // fixed-step waits
    void runEndOfFrame();  // end-of-frame waits
    void sweep();          // destroys the frames of stopped and finished routines

    RoutineEntry* current() const { return stack_.empty() ? nullptr : stack_.back(); }
    App& app() const { return app_; }

private:
    void resume(RoutineEntry& e);
    RoutineEntry* find(std::uint64_t id) const;
    void finishNested(RoutineEntry& child);

    App& app_;
    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    std::vector<RoutineEntry*> stack_;
    std::uint64_t nextId_ = 1;
    int passDepth_ = 0;
};

}  // namespace qb
