/*
 * Collects closures from any thread under a mutex and runs them from a Pump hook on the App. A
 * Hold sets a thread-local redirect, so that thread's posts land in a vector of its own without
 * the lock.
 */
#include "platform/rx/MainThreadQueue.h"

#include <exception>

namespace qb {

MainThreadQueue::MainThreadQueue(App& app) : app_(app), hook_(app.addHook(Phase::Pump, [this] { drain(); })) {}

MainThreadQueue::~MainThreadQueue() { app_.removeHook(hook_); }

namespace {
thread_local MainThreadQueue* tlsHeldFor = nullptr;
thread_local std::vector<std::function<void()>>* tlsHeld = nullptr;
}  // namespace

MainThreadQueue::Hold::Hold(MainThreadQueue& queue, std::vector<std::function<void()>>& into)
    : previousQueue_(tlsHeldFor), previous_(tlsHeld) {
    tlsHeldFor = &queue;
    tlsHeld = &into;
}

// Putting back the saved pair, not null, lets holds nest.
MainThreadQueue::Hold::~Hold() {
    tlsHeldFor = previousQueue_;
    tlsHeld = previous_;
}

void MainThreadQueue::post(std::function<void()> work) {
    if (!work) return;
    if (tlsHeld && tlsHeldFor == this) {
        tlsHeld->push_back(std::move(work));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    // Set under the mutex, as drain() clears it, so the flag cannot be cleared over work the swap
    // did not take.
    posted_.store(true, std::memory_order_release);
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void MainThreadQueue::drain() {
    // Runs before the flag is read, so what it posts still joins this drain.
    if (beforeDrain_) beforeDrain_();
    if (!posted_.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
        posted_.store(false, std::memory_order_relaxed);
    }
    // The lock is released by now, so work may post without deadlock.
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            app_.log().error("Work posted to the main thread failed: {}", e.what());
        } catch (...) {
            app_.log().error("Work posted to the main thread failed with an unknown error");
        }
    }
}

}  // namespace qb
