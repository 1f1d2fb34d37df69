#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/rx/WorkerThreads.h"

using namespace qb;

namespace {
class Plain : public Component {};
}  // namespace

TEST(MainThreadQueue, WorkPostedFromAWorkerRunsOnTheMainThreadsNextFrame) {
    App app;
    auto& queue = app.service<MainThreadQueue>();
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::int64_t ranInFrame = -1;
    app.step(0.02);
    std::thread worker([&] { queue.post([&] { ranOn = std::this_thread::get_id(); ranInFrame = app.frameCount(); }); });
    worker.join();
    EXPECT_EQ(queue.pending(), 1u);
    EXPECT_EQ(ranInFrame, -1);  // nothing runs between frames
    app.step(0.02);
    EXPECT_EQ(ranOn, mainId);
    EXPECT_EQ(ranInFrame, 2);
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(MainThreadQueue, WorkPostedWhileTheQueueRunsWaitsForTheNextFrame) {
    App app;
    auto& queue = app.service<MainThreadQueue>();
    std::vector<std::int64_t> frames;
    queue.post([&] {
        frames.push_back(app.frameCount());
        queue.post([&] { frames.push_back(app.frameCount()); });
    });
    app.step(0.02);
    app.step(0.02);
    EXPECT_THAT(frames, ::testing::ElementsAre(1, 2));
}

TEST(WorkerThreads, TheResultIsDeliveredOnTheMainThreadUnlessTheDeliveryWasCut) {
    App app;
    auto& owner = app.createObject("o").add<Plain>();
    auto& workers = app.service<WorkerThreads>();
    std::promise<void> bothPosted;
    std::atomic<int> posted{0};
    auto work = [&](std::stop_token) {
        if (++posted == 2) bothPosted.set_value();
        return std::string("SUCCESS");
    };
    std::string kept, dropped;
    std::thread::id deliveredOn;
    workers.start(work, [&](std::string r) {
        kept = r;
        deliveredOn = std::this_thread::get_id();
    });
    owner.tieToEnabled(workers.start(work, [&](std::string r) { dropped = r; }));
    // Both results are queued once both workers have returned.
    bothPosted.get_future().wait();
    while (app.service<MainThreadQueue>().pending() < 2) std::this_thread::yield();
    owner.setEnabled(false);  // drops the pending delivery
    app.step(0.02);
    EXPECT_EQ(kept, "SUCCESS");
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(dropped, "");
}

// Finishing on start: each result waits for the next frame, however slow the work, and the
// results come in the order the work started, whichever finished first; a failure's log line
// takes its place in that order too.
TEST(WorkerThreads, WorkFinishedOnStartIsDeliveredInTheNextFrameInStartOrder) {
    App app;
    auto& log = app.captureLog();
    auto& workers = app.service<WorkerThreads>();
    workers.setFinishOnStart(true);
    app.step(0.02);
    std::vector<std::string> delivered;
    auto sleepy = [](int ms, std::string what) {
        return [ms, what](std::stop_token) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            if (what == "fail") throw std::runtime_error("disk gone");
            return what;
        };
    };
    auto note = [&](std::string what) { delivered.push_back(what + "@" + std::to_string(app.frameCount())); };
    workers.start(sleepy(60, "slow"), note);
    workers.start(sleepy(0, "fail"), note);
    workers.start(sleepy(0, "quick"), note);
    EXPECT_TRUE(delivered.empty());
    app.step(0.02);
    EXPECT_EQ(delivered, (std::vector<std::string>{"slow@2", "quick@2"}));
    EXPECT_TRUE(log.contains("disk gone"));
    EXPECT_EQ(workers.running(), 0u);

    // Work started in a frame's pump, after the queue ran, waits for the next frame.
    delivered.clear();
    int hook = app.addHook(Phase::Pump, [&] { workers.start(sleepy(30, "pumped"), note); });
    app.step(0.02);
    app.removeHook(hook);
    app.step(0.02);
    EXPECT_EQ(delivered, (std::vector<std::string>{"pumped@4"}));
}

// What such a work hands to another App's queue is not held back for its own App.
TEST(WorkerThreads, WorkFinishedOnStartPostsToOtherQueuesAtOnce) {
    App app, other;
    auto& workers = app.service<WorkerThreads>();
    workers.setFinishOnStart(true);
    auto& otherQueue = other.service<MainThreadQueue>();
    workers.start([&](std::stop_token) { otherQueue.post([] {}); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (otherQueue.pending() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(otherQueue.pending(), 1u);
    app.step(0.02);
}

TEST(WorkerThreads, AFailingWorkIsLoggedOnTheMainThreadAndDeliversNothing) {
    App app;
    auto& log = app.captureLog();
    auto& workers = app.service<WorkerThreads>();
    bool delivered = false;
    workers.start([](std::stop_token) -> int { throw std::runtime_error("disk gone"); }, [&](int) { delivered = true; });
    while (app.service<MainThreadQueue>().pending() < 1) std::this_thread::yield();
    app.step(0.02);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(log.contains("disk gone"));
}

// A thread whose work has finished takes the next work; works that run at once each have a
// thread of their own, however many there are.
TEST(WorkerThreads, AFinishedThreadTakesTheNextWorkAndWorksAtOnceGetThreadsOfTheirOwn) {
    App app;
    auto& workers = app.service<WorkerThreads>();
    std::mutex m;
    std::vector<std::thread::id> ids;
    auto record = [&] {
        std::lock_guard lock(m);
        ids.push_back(std::this_thread::get_id());
    };
    auto waitIdle = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (workers.running() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_EQ(workers.running(), 0u);
    };
    workers.start([&](std::stop_token) { record(); });
    waitIdle();
    workers.start([&](std::stop_token) { record(); });
    waitIdle();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_NE(ids[0], std::this_thread::get_id());

    // Each of these waits until all of them run: one thread for two would never get there.
    constexpr int kAtOnce = 3;
    std::atomic<int> arrived{0};
    std::atomic<bool> allMet{true};
    for (int i = 0; i < kAtOnce; ++i)
        workers.start([&](std::stop_token) {
            record();
            ++arrived;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (arrived.load() < kAtOnce && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            if (arrived.load() < kAtOnce) allMet = false;
        });
    waitIdle();
    EXPECT_TRUE(allMet);
    ASSERT_EQ(ids.size(), 2u + kAtOnce);
    const std::set<std::thread::id> distinct(ids.begin() + 2, ids.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kAtOnce));
    EXPECT_TRUE(distinct.count(ids[0])) << "the idle thread takes one of them";
}

TEST(WorkerThreads, AppShutdownStopsAndJoinsItsWorkers) {
    std::atomic<bool> exited{false};
    std::atomic<bool> waiting{false};
    {
        App app;
        app.service<WorkerThreads>().start([&](std::stop_token st) {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock<std::mutex> lock(m);
            waiting = true;
            cv.wait(lock, st, [] { return false; });  // until asked to stop
            exited = true;
        });
        while (!waiting) std::this_thread::yield();
        EXPECT_EQ(app.service<WorkerThreads>().running(), 1u);
    }
    EXPECT_TRUE(exited);
}
