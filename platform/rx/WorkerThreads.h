#pragma once
// Work started on worker threads of an App. Each start() runs its work on a thread of its own:
// one of the App's worker threads that has finished its last work, else a new one (a thread
// costs more to make and end than most work takes). The App's shutdown asks every work to stop
// (its stop_token) and joins the threads. A result is handed
// back through the main-thread queue and delivered on the main thread at the start of a later
// frame, unless its Connection was cut first (tie it to a component to drop a pending delivery
// when the component is disabled or destroyed). Work that throws delivers nothing; the error is
// logged on the main thread.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/App.h"
#include "platform/rx/MainThreadQueue.h"

namespace qb {

class WorkerThreads {
public:
    explicit WorkerThreads(App& app);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;


    // The queue the workers hand their results to (safe to use from any thread).
    MainThreadQueue& mainThread() { return queue_; }

    // Runs work(stop_token) on a worker thread; call on the main thread.
    void start(std::function<void(std::stop_token)> work);

    // Runs work(stop_token) on a worker thread and hands its result to onResult on the main
    // thread, unless the returned Connection was cut before the delivery.
    template <class Work, class OnResult>
    Connection start(Work work, OnResult onResult) {
        using R = std::invoke_result_t<Work&, std::stop_token>;
        auto alive = std::make_shared<bool>(true);  // read and cut on the main thread only
        MainThreadQueue* q = &queue_;
        App* app = &app_;
        auto deliver = std::make_shared<OnResult>(std::move(onResult));
        start([work = std::move(work), deliver, alive, q, app](std::stop_token st) mutable {
            std::optional<R> result;
            std::string error;
            try {
                result.emplace(work(st));
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
                error = "unknown error";
            }
            q->post([result = std::move(result), error = std::move(error), deliver, alive, app]() mutable {
                if (!error.empty()) app->log().error("Work on a worker thread failed: {}", error);
                else if (*alive) (*deliver)(std::move(*result));
            });
        });
        return Connection(alive);
    }

    std::size_t running() const;  // workers not yet finished

    // Each result is delivered at the start of the frame after its start() (or in the same
    // frame's pump, when started before the main-thread queue ran), in the order the work
    // started, however long the work takes: the queue waits for it. For a simulation, so that
    // when a result arrives depends on the frames alone, never on the machine's speed, and a
    // seed replays a run exactly. The work still runs beside the rest of the frame (and the
    // other Apps' frames).
    void setFinishOnStart(bool on) { finishOnStart_ = on; }
    bool finishOnStart() const { return finishOnStart_; }

private:
    // One work started and not yet forgotten.
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::future<void> finished;
        // What the work posted, held back until the queue's next drain (finishOnStart).
        std::shared_ptr<std::vector<std::function<void()>>> held;
    };
    // A thread that runs one work at a time, handed to it by start().
    struct Thread {
        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> job;
        bool busy = false;  // given a job that it has not finished
        bool quit = false;
        std::thread thread;
        void run();
    };
    void reap();
    void handBackHeld();  // waits for the held works in start order and posts what they posted

    App& app_;
    MainThreadQueue& queue_;  // made before this, so it is destroyed after every join
    std::stop_source stop_;
    std::vector<Worker> workers_;
    std::vector<std::unique_ptr<Thread>> threads_;
    std::size_t holding_ = 0;  // workers whose posts are still held back
    bool finishOnStart_ = false;
};

}  // namespace qb
