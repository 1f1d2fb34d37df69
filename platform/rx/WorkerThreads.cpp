#include "platform/rx/WorkerThreads.h"

#include <optional>

namespace qb {

WorkerThreads::WorkerThreads(App& app) : app_(app), queue_(app.service<MainThreadQueue>()) {
    queue_.setBeforeDrain([this] { handBackHeld(); });
}

WorkerThreads::~WorkerThreads() {
    queue_.setBeforeDrain(nullptr);
    for (auto& w : workers_) w.thread.request_stop();
    for (auto& w : workers_)
        if (w.thread.joinable()) w.thread.join();
}

void WorkerThreads::start(std::function<void(std::stop_token)> work) {
    if (!work) return;
    reap();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::vector<std::function<void()>>> held;
    if (finishOnStart_) {
        held = std::make_shared<std::vector<std::function<void()>>>();
        ++holding_;
    }
    MainThreadQueue* q = &queue_;
    App* app = &app_;
    std::jthread t([work = std::move(work), done, held, q, app](std::stop_token st) {
        std::optional<MainThreadQueue::Hold> hold;
        if (held) hold.emplace(*q, *held);
        std::string error;
        try {
            work(st);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        if (!error.empty()) q->post([app, error] { app->log().error("Work on a worker thread failed: {}", error); });
        done->store(true);
    });
    workers_.push_back({std::move(t), std::move(done), std::move(held)});
}

void WorkerThreads::handBackHeld() {
    if (holding_ == 0) return;
    for (auto& w : workers_) {
        if (!w.held) continue;
        if (w.thread.joinable()) w.thread.join();
        for (auto& fn : *w.held) queue_.post(std::move(fn));
        w.held.reset();
        --holding_;
    }
}

std::size_t WorkerThreads::running() const {
    std::size_t n = 0;
    for (auto& w : workers_) n += w.done->load() ? 0 : 1;
    return n;
}

void WorkerThreads::reap() {
    std::erase_if(workers_, [](Worker& w) {
        if (w.held || !w.done->load()) return false;
        if (w.thread.joinable()) w.thread.join();
        return true;
    });
}

}  // namespace qb
