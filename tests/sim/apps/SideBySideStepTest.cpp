// A step with the Apps' frames side by side: every App steps once, the first on the stepping
// thread, the frame order's calls wrap every frame, an exception out of a frame comes out of
// step() once every frame has ended, and an App removed during the frames goes after them.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/runtime/Component.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"

namespace {

struct Seen {
    std::mutex m;
    std::vector<std::thread::id> threadOf;  // by App
    std::vector<int> frames;
    std::vector<int> throwAt;               // App indexes whose next frame throws
    std::atomic<int> remover{-1};           // the App whose next frame removes the last App
};

class Probe : public qb::Component {
public:
    Seen* seen = nullptr;
    std::size_t index = 0;
    qb::Simulation* sim = nullptr;

protected:
    void onFrame() override {
        {
            std::lock_guard lock(seen->m);
            seen->threadOf[index] = std::this_thread::get_id();
            ++seen->frames[index];
        }
        int me = static_cast<int>(index);
        if (seen->remover.compare_exchange_strong(me, -1)) sim->removeApp(*sim->apps().back());
        for (int i : seen->throwAt)
            if (static_cast<std::size_t>(i) == index) throw std::runtime_error("frame " + std::to_string(index));
    }
};

// Counts how the Simulation wraps the frames.
struct Order : qb::FrameOrder {
    std::atomic<int> begun{0}, entered{0}, left{0}, ended{0};
    void beginFrames(std::size_t) override { ++begun; }
    void enterFrame(std::size_t) override { ++entered; }
    void leaveFrame(std::size_t) override { ++left; }
    void endFrames() override { ++ended; }
};

struct World {
    explicit World(std::size_t apps) {
        sim.setCores(4);
        sim.addFrameOrder(order);
        seen.threadOf.resize(apps);
        seen.frames.resize(apps);
        for (std::size_t i = 0; i < apps; ++i) {
            auto& app = sim.addApp("a" + std::to_string(i), qb::AppOptions{.consoleLogLevel = "off"});
            auto& p = app.createObject("probe").add<Probe>();
            p.seen = &seen;
            p.index = i;
            p.sim = &sim;
        }
        sim.step(0.02);  // the probes start
    }
    qb::Simulation sim{5};
    Order order;
    Seen seen;
};

TEST(SideBySideStep, EveryAppStepsOnceTheFirstOnTheSteppingThread) {
    World w(6);
    for (int k = 0; k < 50; ++k) w.sim.step(0.02);
    EXPECT_EQ(w.sim.sideBySideSteps(), 51u);
    for (int f : w.seen.frames) EXPECT_EQ(f, 51);
    EXPECT_EQ(w.seen.threadOf[0], std::this_thread::get_id());
    EXPECT_EQ(w.order.begun.load(), 51);
    EXPECT_EQ(w.order.ended.load(), 51);
    EXPECT_EQ(w.order.entered.load(), 51 * 6);
    EXPECT_EQ(w.order.left.load(), 51 * 6);
}

TEST(SideBySideStep, AFrameThatThrowsEndsTheStepAfterEveryFrame) {
    World w(5);
    w.seen.throwAt = {3, 1};
    try {
        w.sim.step(0.02);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "frame 1");  // the first App's in their order
    }
    for (int f : w.seen.frames) EXPECT_EQ(f, 2);
    EXPECT_EQ(w.order.left.load(), w.order.entered.load());
    EXPECT_EQ(w.order.ended.load(), 2);
    w.seen.throwAt.clear();
    w.sim.step(0.02);
    for (int f : w.seen.frames) EXPECT_EQ(f, 3);
}

TEST(SideBySideStep, AnAppRemovedDuringTheFramesGoesAfterThem) {
    World w(4);
    w.seen.remover = 1;
    w.sim.step(0.02);
    EXPECT_EQ(w.sim.apps().size(), 3u);
    EXPECT_EQ(w.seen.frames, (std::vector<int>{2, 2, 2, 2}));
    w.sim.step(0.02);
    EXPECT_EQ(w.seen.frames, (std::vector<int>{3, 3, 3, 2}));
}

}  // namespace
