/*
 * Tests callbacks tied to a component that run on every frame or fixed step, a watcher that polls
 * a value once a frame, and an integer that tells its watchers about changes. Each test drives the
 * App by hand with step and counts or lists the calls. Destroying the owning component is what
 * ends a callback tied to it.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/rx/FrameStreams.h"
#include "platform/rx/ObservableInt.h"

using namespace qb;
using ::testing::ElementsAre;

namespace {
class Plain : public Component {};
}  // namespace

TEST(FrameStreams, EveryFrameAndEveryFixedStepRunUntilTheirComponentIsDestroyed) {
    App app;
    auto& owner = app.createObject("o").add<Plain>();
    int frames = 0, fixed = 0;
    everyFrame(owner, [&] { ++frames; });
    everyFixedStep(owner, [&] { ++fixed; });
    app.step(0.05);  // two fixed steps are due (0.04 s), 0.01 s carried
    app.step(0.05);  // 0.06 s: three more
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(fixed, 5);
    owner.object().setActive(false);  // an inactive object keeps its streams
    app.step(0.02);
    EXPECT_EQ(frames, 3);
    owner.object().destroy();
    app.step(0.02);
    EXPECT_EQ(frames, 3);
    // The sixth fixed step came from the 0.02 s step taken while the object was inactive; after
    // the destruction none was added.
    EXPECT_EQ(fixed, 6);
}

TEST(FrameStreams, RunAfterTheFramesRoutinesAndBeforeItsEnd) {
    App app;
    auto& owner = app.createObject("o").add<Plain>();
    std::vector<std::string> order;
    // The vector is passed as a parameter and not captured. The lambda is a temporary that is gone
    // after this statement, while the routine runs on and keeps its parameters.
    owner.startRoutine([](std::vector<std::string>& o) -> Routine {
        for (;;) {
            co_await nextFrame();
            o.push_back("routine");
        }
    }(order));
    owner.startRoutine([](std::vector<std::string>& o) -> Routine {
        for (;;) {
            co_await endOfFrame();
            o.push_back("end");
        }
    }(order));
    // Registered after both routines, yet it runs between them: the place in the frame decides,
    // not the order of registration.
    everyFrame(owner, [&] { order.push_back("stream"); });
    app.step(0.02);
    EXPECT_THAT(order, ElementsAre("routine", "stream", "end"));
}

TEST(ObserveEveryFrame, TheFirstLookIsAChangeAndLaterOnlyRealChangesCount) {
    App app;
    auto& owner = app.createObject("o").add<Plain>();
    int total = 0;
    std::vector<int> shown;
    observeEveryFrame(owner, [&] { return total; }, [&](int v) { shown.push_back(v); });
    EXPECT_THAT(shown, ElementsAre(0));  // at once
    app.step(0.02);
    total = 50;
    total = 60;  // only the value seen at the frame's look counts
    app.step(0.02);
    app.step(0.02);
    // The step before this saw 60 again and reported nothing. Going back to 0 is reported, since a
    // value is compared with the last one seen and not with all earlier ones.
    total = 0;
    app.step(0.02);
    EXPECT_THAT(shown, ElementsAre(0, 60, 0));
    owner.object().destroy();
    total = 5;
    app.step(0.02);
    EXPECT_THAT(shown, ElementsAre(0, 60, 0));
}

TEST(ObservableInt, WatchersHearEveryChangeAndOnlyChanges) {
    App app;
    auto& owner = app.createObject("o").add<Plain>();
    ObservableInt score;
    std::vector<int> a, b;
    // Unlike observeEveryFrame, watching makes no first call: neither list begins with 0.
    score.watch([&](int v) { a.push_back(v); });
    score.watch(owner, [&](int v) { b.push_back(v); });
    // From 0, set(50) reports 50, the same set again reports nothing, and add(100) reports 150.
    // After the owner is destroyed add(400) reports 550 to the first watcher alone.
    score.set(50);
    score.set(50);
    score.add(100);
    owner.object().destroy();
    score.add(400);
    EXPECT_EQ(score.value(), 550);
    EXPECT_THAT(a, ElementsAre(50, 150, 550));
    EXPECT_THAT(b, ElementsAre(50, 150));
    // The watcher without an owner is left; the other was dropped with its component.
    EXPECT_EQ(score.watcherCount(), 1u);
}
