#pragma once
// The App's per-frame and per-fixed-step streams.
//
// everyFrame() emits once a frame in the tween phase: after the frame's component updates,
// routines and delayed calls, before drawing, so that what a subscriber shows is what this frame
// drew. everyFixedStep() emits once per fixed step, after the components' fixed steps and the
// fixed-step routines. A subscription tied to a component keeps running while its object is
// inactive; it ends with the component.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/runtime/App.h"
#include "platform/rx/Stream.h"

namespace qb {

class FrameStreams {
public:
    explicit FrameStreams(App& app);
    ~FrameStreams();
    FrameStreams(const FrameStreams&) = delete;
    FrameStreams& operator=(const FrameStreams&) = delete;


    Stream<>& everyFrame() { return frame_; }
    Stream<>& everyFixedStep() { return fixed_; }

private:
    App& app_;
    Stream<> frame_;
    Stream<> fixed_;
    int frameHook_;
    int fixedHook_;
};

// Calls fn on every frame for as long as owner lives.
inline Connection everyFrame(Component& owner, std::function<void()> fn) {
    return owner.app().service<FrameStreams>().everyFrame().subscribe(owner, std::move(fn));
}
// Calls fn on every fixed step for as long as owner lives.
inline Connection everyFixedStep(Component& owner, std::function<void()> fn) {
    return owner.app().service<FrameStreams>().everyFixedStep().subscribe(owner, std::move(fn));
}

// Reads a value once a frame and calls changed with it whenever it differs from the last value
// read. The first reading, made at once, counts as a change. Ends with owner.
template <class Read, class Changed>
Connection observeEveryFrame(Component& owner, Read read, Changed changed) {
    using T = std::decay_t<decltype(read())>;
    struct State {
        Read read;
        Changed changed;
        std::optional<T> last;
        void look() {
            T v = read();
            if (last && *last == v) return;
            last = v;
            changed(*last);
        }
    };
    auto st = std::make_shared<State>(State{std::move(read), std::move(changed), std::nullopt});
    Connection c = everyFrame(owner, [st] { st->look(); });
    owner.app().callInto([&] { st->look(); });
    return c;
}

}  // namespace qb
