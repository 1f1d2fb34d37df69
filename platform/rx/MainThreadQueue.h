#pragma once
// Work handed to the App's main thread from any thread: post() may be called from any thread;
// the work runs on the main thread at the start of the App's next frame (its pump phase), in
// the order posted. Work posted while the queue runs waits for the frame after. The queue's
// mutex is the only lock of the platform's stream code.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/runtime/App.h"

namespace qb {

class MainThreadQueue {
public:
    explicit MainThreadQueue(App& app);
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;


    void post(std::function<void()> work);  // any thread
    std::size_t pending() const;           // any thread

    // While one lives on a thread, what that thread posts to `queue` is kept in `into` instead,
    // for its owner to post later in an order of its choosing (WorkerThreads: the order work
    // started). Posts to other queues go through.
    class Hold {
    public:
        Hold(MainThreadQueue& queue, std::vector<std::function<void()>>& into);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        MainThreadQueue* previousQueue_;
        std::vector<std::function<void()>>* previous_;
    };
    // Runs on the main thread at the start of every drain, before the queue is taken.
    void setBeforeDrain(std::function<void()> fn) { beforeDrain_ = std::move(fn); }

private:
    void drain();
    std::function<void()> beforeDrain_;

    App& app_;
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    // Set with the first post after a drain: most frames nothing was posted, and the drain then
    // costs no lock.
    std::atomic<bool> posted_{false};
    int hook_;
};

}  // namespace qb
