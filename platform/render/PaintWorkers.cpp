#include "platform/render/PaintWorkers.h"

#include <algorithm>

namespace qb {

PaintWorkers& PaintWorkers::shared() {
    static PaintWorkers workers(std::min<std::size_t>(3, std::max(1u, std::thread::hardware_concurrency()) - 1));
    return workers;
}

PaintWorkers::PaintWorkers(std::size_t workers) {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

PaintWorkers::~PaintWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

// Takes parts one at a time (the lock held only to take and to count one done) until none is
// left to hand out.
void PaintWorkers::paintParts(Job& job, std::unique_lock<std::mutex>& lock) {
    while (job.next < job.parts) {
        const std::size_t i = job.next++;
        if (job.next == job.parts) jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        lock.unlock();
        (*job.part)(i);
        lock.lock();
        ++job.done;
    }
}

void PaintWorkers::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    if (parts == 0) return;
    if (threads_.empty() || parts == 1) {
        for (std::size_t i = 0; i < parts; ++i) part(i);
        return;
    }
    Job job;
    job.part = &part;
    job.parts = parts;
    std::unique_lock lock(mutex_);
    jobs_.push_back(&job);
    wake_.notify_all();
    paintParts(job, lock);
    // The job lives on this stack: no worker may still hold it when this returns.
    finished_.wait(lock, [&] { return job.done == job.parts && job.painters == 0; });
}

void PaintWorkers::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        Job& job = *jobs_.front();
        ++job.painters;
        paintParts(job, lock);
        --job.painters;
        finished_.notify_all();
    }
}

}  // namespace qb
