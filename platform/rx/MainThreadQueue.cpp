#include "platform/rx/MainThreadQueue.h"

#include <exception>

namespace qb {

MainThreadQueue::MainThreadQueue(App& app) : app_(app), hook_(app.addHook(Phase::Pump, [this] { drain(); })) {}

MainThreadQueue::~MainThreadQueue() { app_.removeHook(hook_); }

namespace {
thread_local std::vector<std::function<void()>>* tlsHeld = nullptr;
}

MainThreadQueue::Hold::Hold(std::vector<std::function<void()>>& into) : previous_(tlsHeld) { tlsHeld = &into; }
MainThreadQueue::Hold::~Hold() { tlsHeld = previous_; }

void MainThreadQueue::post(std::function<void()> work) {
    if (!work) return;
    if (tlsHeld) {
        tlsHeld->push_back(std::move(work));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void MainThreadQueue::drain() {
    if (beforeDrain_) beforeDrain_();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
    }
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
