/*
 * Runs each work on an idle thread of the App or a new one, and reports through the main-thread
 * queue. With finishOnStart_ on, a work's posts gather in its own vector, and handBackHeld(),
 * called before each drain, waits for the works and posts those vectors in start order. The list
 * of workers and threads belongs to the main thread; a thread's mutex guards its job, busy and
 * quit.
 */
#include "platform/rx/WorkerThreads.h"

#include <optional>

namespace qb {

WorkerThreads::WorkerThreads(App& app) : app_(app), queue_(app.service<MainThreadQueue>()) {
    queue_.setBeforeDrain([this] { handBackHeld(); });
}

WorkerThreads::~WorkerThreads() {
    // The queue outlives this object, so its callback must go first.
    queue_.setBeforeDrain(nullptr);
    stop_.request_stop();
    for (auto& t : threads_) {
        {
            // Setting quit under the lock keeps the wake from falling between the thread's test
            // and its sleep.
            std::lock_guard lock(t->mutex);
            t->quit = true;
        }
        t->wake.notify_one();
    }
    for (auto& t : threads_)
        if (t->thread.joinable()) t->thread.join();
}

void WorkerThreads::Thread::run() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return quit || job; });
            // Reached without a job only when quit is set; a job handed over before that still
            // runs, and the join waits for it.
            if (!job) return;
            next = std::move(job);
            job = nullptr;
        }
        next();
    }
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
    Thread* thread = nullptr;
    for (auto& t : threads_) {
        std::lock_guard lock(t->mutex);
        if (!t->busy) {
            t->busy = true;
            thread = t.get();
            break;
        }
    }
    if (!thread) {
        threads_.push_back(std::make_unique<Thread>());
        thread = threads_.back().get();
        // No lock needed: the thread does not exist yet.
        thread->busy = true;
        thread->thread = std::thread([thread] { thread->run(); });
    }
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> whenFinished = finished->get_future();
    MainThreadQueue* q = &queue_;
    App* app = &app_;
    auto job = [work = std::move(work), done, held, q, app, thread, finished, st = stop_.get_token()]() mutable {
        {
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
            // Still inside the hold, so a held work's error is logged in start order too.
            if (!error.empty()) q->post([app, error] { app->log().error("Work on a worker thread failed: {}", error); });
            work = nullptr;  // what the work holds goes before it counts as finished
        }
        // Free for the next work before anyone hears that this one finished.
        {
            std::lock_guard lock(thread->mutex);
            thread->busy = false;
        }
        done->store(true);
        // Signalled after the hold has ended, so whoever waits can read the held vector without a
        // lock.
        finished->set_value();
    };
    {
        std::lock_guard lock(thread->mutex);
        // A reused thread may still be leaving its last job; run() emptied this slot before
        // calling it, so nothing is overwritten and the next wait finds the new job.
        thread->job = std::move(job);
    }
    thread->wake.notify_one();
    workers_.push_back({std::move(done), std::move(whenFinished), std::move(held)});
}

void WorkerThreads::handBackHeld() {
    if (holding_ == 0) return;
    for (auto& w : workers_) {
        if (!w.held) continue;
        if (w.finished.valid()) w.finished.wait();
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
    // A worker with held posts stays even when done, else its posts would be lost and holding_
    // would never return to zero.
    std::erase_if(workers_, [](Worker& w) { return !w.held && w.done->load(); });
}

}  // namespace qb
