#include "platform/sim/Simulation.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/runtime/ScratchFolder.h"

namespace qb {

namespace {
void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
}  // namespace

// Threads that run the frames of one step: the caller takes the first App, the workers and the
// caller then take the others in their order, one at a time. Taking them in order is what lets
// a frame wait for the frames before it (FrameOrder) without ever waiting in a circle. A step
// waits only for the frames taken, never for a worker to show up: a worker that wakes late
// (on a busy or virtual machine a sleeping thread can take far longer to wake than a frame
// takes to run) finds every frame taken and the caller gone on. Between steps a worker spins a
// little before it sleeps, as the next step usually follows at once.
class Simulation::Pool {
public:
    explicit Pool(unsigned workers) {
        // Libraries that frames call keep state per thread (SDL's error text, set when the
        // audio output or a font fails to start) that only the thread itself can free.
        for (unsigned k = 0; k < workers; ++k)
            threads_.emplace_back([this, k] {
                work(k);
                SDL_TLSCleanup();
            });
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stop_.store(true, std::memory_order_relaxed);
            round_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    std::size_t workers() const { return threads_.size(); }

    // Runs job(0 .. n-1) with up to `most` workers beside the caller; rethrows the exception of
    // the lowest index that threw.
    void run(std::size_t n, std::size_t most, const std::function<void(std::size_t)>& job) {
        if (n == 0) return;
        if (n > kMostParts) throw std::length_error("more frames in one step than the pool hands out");
        job_ = &job;
        errors_.assign(n, nullptr);
        finished_.store(0, std::memory_order_relaxed);
        const std::uint32_t round = round_.load(std::memory_order_relaxed) + 1;
        helpers_.store(static_cast<unsigned>(std::min<std::size_t>({threads_.size(), most, n - 1})),
                       std::memory_order_relaxed);
        // Part 0 is the caller's: the round starts with it handed out.
        parts_.store(pack(n, 1), std::memory_order_release);
        {
            std::lock_guard lock(mutex_);
            round_.store(round, std::memory_order_release);
        }
        if (sleeping_.load(std::memory_order_acquire) > 0) wake_.notify_all();
        runOne(0);
        drain();
        for (int spin = 0; finished_.load(std::memory_order_acquire) != n && spin < kSpins; ++spin) relax();
        if (finished_.load(std::memory_order_acquire) != n) {
            std::unique_lock lock(mutex_);
            callerWaits_ = true;
            done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == n; });
            callerWaits_ = false;
        }
        job_ = nullptr;
        for (auto& e : errors_)
            if (e) std::rethrow_exception(e);
    }

private:
    // The parts of the round (upper 32 bits) and the next part to hand out, taken with one
    // fetch_add: a thread still in an earlier round that takes a part of the current one runs
    // it (what it reads of the round was written before the round was stored), and one that
    // comes after the last part only raises the count past the end.
    static constexpr std::size_t kMostParts = 0xFFFF;
    static std::uint64_t pack(std::size_t parts, std::size_t next) {
        return static_cast<std::uint64_t>(parts) << 32 | next;
    }
    bool take(std::size_t& i) {
        const std::uint64_t s = parts_.fetch_add(1, std::memory_order_acq_rel);
        const std::size_t parts = s >> 32, next = s & 0xFFFFFFFF;
        if (next >= parts) return false;
        i = next;
        return true;
    }
    void runOne(std::size_t i) {
        try {
            (*job_)(i);
        } catch (...) {
            errors_[i] = std::current_exception();
        }
        finish();
    }
    void finish() {
        const std::size_t parts = parts_.load(std::memory_order_relaxed) >> 32;
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 != parts) return;
        std::lock_guard lock(mutex_);
        if (callerWaits_) done_.notify_one();
    }
    void drain() {
        for (std::size_t i = 0; take(i);) runOne(i);
    }
    void work(unsigned k) {
        std::uint32_t seen = 0;
        for (;;) {
            std::uint32_t r = round_.load(std::memory_order_acquire);
            for (int spin = 0; r == seen && spin < kSpins; ++spin) {
                relax();
                r = round_.load(std::memory_order_acquire);
            }
            if (r == seen) {
                std::unique_lock lock(mutex_);
                sleeping_.fetch_add(1, std::memory_order_acq_rel);
                wake_.wait(lock, [&] { return stop_ || round_.load(std::memory_order_acquire) != seen; });
                sleeping_.fetch_sub(1, std::memory_order_acq_rel);
                r = round_.load(std::memory_order_acquire);
            }
            if (stop_.load(std::memory_order_acquire)) return;
            seen = r;
            if (k < helpers_.load(std::memory_order_relaxed)) drain();
        }
    }

    // Spins before a wait sleeps: a few microseconds, as on a busy machine a spinning thread
    // only keeps the one it waits for off the processor.
    static constexpr int kSpins = 2000;

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // What idle workers spin on, apart from the counts that every frame taken and finished
    // writes: each write would take the line from every spinning worker.
    alignas(64) std::atomic<std::uint32_t> round_{0};
    std::atomic<unsigned> helpers_{0};
    std::atomic<int> sleeping_{0};
    alignas(64) std::atomic<std::uint64_t> parts_{0};
    alignas(64) std::atomic<std::size_t> finished_{0};
    alignas(64) std::atomic<bool> stop_{false};
    bool callerWaits_ = false;  // under mutex_
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::vector<std::exception_ptr> errors_;
};

Simulation::Simulation(std::uint64_t seed) : seed_(seed), random_(seed), folder_(makeScratchFolder("qb-sim")) {}

Simulation::~Simulation() {
    pool_.reset();
    // Apps first (their clients talk to the shared services), then the services.
    while (!apps_.empty()) apps_.pop_back();
    services_.clear();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::uint64_t Simulation::nextSeed() { return random_.next(); }

App& Simulation::addApp(const std::string& name, AppOptions options) {
    options.name = name;
    if (options.persistentPath.empty()) {
        options.persistentPath = folder_ + "/" + std::to_string(apps_.size()) + "-" + name;
        options.durableFiles = false;  // removed with the simulation
    }
    if (!options.seed) options.seed = nextSeed();
    if (!options.localClock) {
        // Local time follows the simulated clock from a fixed day.
        options.localClock = [](double t) {
            auto s = static_cast<long long>(std::floor(t));
            LocalDateTime d{2026, 12, 27, 12, 0, 0};
            long long secs = 12 * 3600 + s;
            d.day += static_cast<int>(secs / 86400);
            secs %= 86400;
            d.hour = static_cast<int>(secs / 3600);
            d.minute = static_cast<int>(secs / 60 % 60);
            d.second = static_cast<int>(secs % 60);
            return d;
        };
    }
    apps_.push_back(std::make_unique<App>(std::move(options)));
    return *apps_.back();
}

void Simulation::removeApp(App& app) {
    if (inFrames_) {
        std::lock_guard lock(leavingMutex_);
        leaving_.push_back(&app);
        return;
    }
    std::erase_if(apps_, [&](const std::unique_ptr<App>& a) { return a.get() == &app; });
}

unsigned Simulation::machineCores() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned Simulation::coresFromEnvironment() {
    if (const char* env = std::getenv("QB_SIM_CORES"); env && *env) {
        unsigned n = 0;
        const char* end = env + std::char_traits<char>::length(env);
        auto [p, ec] = std::from_chars(env, end, n);
        if (ec == std::errc() && p == end) return n == 0 ? machineCores() : n;
    }
    return machineCores();
}

void Simulation::setCores(unsigned cores) {
    cores_ = cores == 0 ? machineCores() : std::min(cores, 256u);
    pool_.reset();
}

void Simulation::addFrameOrder(FrameOrder& order) { orders_.push_back(&order); }

void Simulation::removeFrameOrder(FrameOrder& order) { std::erase(orders_, &order); }

int Simulation::addPreStep(std::function<void(double)> fn) {
    int id = nextPreStep_++;
    preSteps_.emplace_back(id, std::move(fn));
    return id;
}

void Simulation::removePreStep(int id) {
    for (auto& [i, fn] : preSteps_)
        if (i == id) fn = nullptr;
}

void Simulation::step(double dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    timeNs_ += static_cast<std::int64_t>(std::llround(dt * 1e9));
    const std::size_t n = preSteps_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (preSteps_[i].second) {
            auto fn = preSteps_[i].second;
            fn(dt);
        }
    std::erase_if(preSteps_, [](const auto& p) { return !p.second; });
    std::size_t helpers = 0;
    if (cores_ > 1 && apps_.size() > 1) {
        helpers = std::min<std::size_t>(cores_ - 1, apps_.size() - 1);
        for (auto* o : orders_)
            if (!o->sideBySide()) helpers = 0;
    }
    if (helpers > 0) {
        stepSideBySide(dt, helpers);
        return;
    }
    // Apps removed while stepping (a peer that quits) are skipped safely by index.
    for (std::size_t i = 0; i < apps_.size(); ++i) apps_[i]->step(dt);
}

void Simulation::stepSideBySide(double dt, std::size_t helpers) {
    // As many workers as take part: an idle worker still spins between the steps, which on a
    // busy machine takes a core from one that works.
    if (!pool_ || pool_->workers() != helpers) pool_ = std::make_unique<Pool>(static_cast<unsigned>(helpers));
    const std::size_t n = apps_.size();
    const auto orders = orders_;
    for (auto* o : orders) o->beginFrames(n);
    inFrames_ = true;
    ++sideBySideSteps_;
    std::exception_ptr error;
    try {
        pool_->run(n, helpers, [&](std::size_t i) {
            for (auto* o : orders) o->enterFrame(i);
            struct Leave {
                const std::vector<FrameOrder*>& orders;
                std::size_t i;
                ~Leave() {
                    for (auto* o : orders) o->leaveFrame(i);
                }
            } leave{orders, i};
            apps_[i]->step(dt);
        });
    } catch (...) {
        error = std::current_exception();
    }
    inFrames_ = false;
    for (auto* o : orders) o->endFrames();
    for (App* app : std::exchange(leaving_, {})) removeApp(*app);
    if (error) std::rethrow_exception(error);
}

bool Simulation::run(double seconds, double dt, const std::function<bool()>& until) {
    if (dt <= 0) dt = 0.02;
    const std::int64_t end = timeNs_ + static_cast<std::int64_t>(std::llround(seconds * 1e9));
    while (timeNs_ < end) {
        step(dt);
        if (until && until()) return true;
    }
    return !until;
}

}  // namespace qb
