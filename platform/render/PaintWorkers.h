#pragma once
// A few threads, one set per process shared by every renderer, that paint parts of a frame
// beside the thread that asks: run() hands out parts to the workers and to the caller alike and
// returns once every part is done. Several callers (Apps stepped on different threads) may run
// at once; their parts queue in the order asked. Nothing here fails: without workers the
// caller paints every part itself.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qb {

class PaintWorkers {
public:
    // Up to 3 workers (4 painters with the caller), fewer on a machine with fewer cores.
    static PaintWorkers& shared();
    explicit PaintWorkers(std::size_t workers);
    ~PaintWorkers();
    PaintWorkers(const PaintWorkers&) = delete;
    PaintWorkers& operator=(const PaintWorkers&) = delete;

    std::size_t workers() const { return threads_.size(); }
    // part(i) for every i in [0, parts), each exactly once, on any painter.
    void run(std::size_t parts, const std::function<void(std::size_t)>& part);

private:
    struct Job {
        const std::function<void(std::size_t)>* part = nullptr;
        std::size_t parts = 0;
        std::size_t next = 0;  // the next part to hand out
        std::size_t done = 0;
        int painters = 0;      // workers holding the job
    };
    void work();
    void paintParts(Job& job, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Job*> jobs_;  // jobs with parts still to hand out, oldest first
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qb
