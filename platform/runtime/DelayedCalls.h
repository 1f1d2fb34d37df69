#pragma once
// An App's delayed and repeating calls, by owner and name (Component::invoke*). The frame runs
// them after the routines: a call due at or before the frame's time fires in that frame; a
// repeating call whose interval is shorter than the frame fires once for every interval that has
// passed, each at its own due time, in due order (ties in posting order). A call posted while
// calls fire waits for the next frame. Stopping routines does not touch them; a destroyed
// owner's calls are dropped.
//
// Errors: none; a call without a function is ignored. At most kMaxPerFrame fire in one frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class App;
class Component;

class DelayedCalls {
public:
    static constexpr int kMaxPerFrame = 100000;

    explicit DelayedCalls(App& app) : app_(app) {}

    // interval <= 0: once.
    void add(Component& owner, const std::string& name, double delay, double interval, std::function<void()> fn);
    // Every call of the owner, or only those of that name.
    void cancel(const Component& owner, const std::string* name);
    bool has(const Component& owner, const std::string& name) const;

    void run();              // the frame's pass
    void dropDestroyed();    // forgets the calls of destroyed owners (before they are freed)

private:
    struct Call {
        std::uint64_t seq;
        Component* owner;
        std::string name;
        std::int64_t dueNs;
        std::int64_t intervalNs;  // 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };

    App& app_;
    std::vector<Call> calls_;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace qb
