#pragma once
// Routines: C++20 coroutines started on a component and resumed by the App's scheduler.
//
//   qb::Routine Blink::run() {
//       co_await qb::waitSeconds(0.5);   // game time
//       co_await qb::nextFrame();
//       co_await qb::waitUntil([this] { return ready_; });
//       co_await other();                 // a nested routine, started now; resumes when it ends
//   }
//   startRoutine(run());
//
// Rules (RoutineScheduler):
// - starting a routine runs it at once up to its first wait;
// - a routine resumes no earlier than the next frame, except an end-of-frame wait (this frame's
//   end) and a fixed-step wait (the next fixed step);
// - a stopped routine never resumes; its frame is destroyed at a safe point, so a routine may
//   stop itself or its siblings from inside;
// - a routine that waits for a nested one resumes in the same pass as the nested one ends.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace qb {

class Component;
class RoutineScheduler;
struct RoutineEntry;

// Calling a routine function only makes its frame: nothing runs until it is started or awaited,
// so a dropped Routine is a call that silently does nothing.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        std::exception_ptr error;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Awaiting a routine inside another starts it as a nested routine on the same component.
    bool await_ready();
    void await_suspend(Handle parent);
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
    std::uint64_t nestedId_ = 0;
    bool nestedDone_ = false;
};

// A started routine, by id; stale handles are harmless.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind { None, Seconds, NextFrame, FixedStep, EndOfFrame, Until, Nested };

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter waitSeconds(double s) { return {WaitKind::Seconds, s, {}}; }
inline WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline WaitAwaiter nextFixedStep() { return {WaitKind::FixedStep, 0, {}}; }
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline WaitAwaiter waitUntil(std::function<bool()> cond) { return {WaitKind::Until, 0, std::move(cond)}; }

}  // namespace qb
