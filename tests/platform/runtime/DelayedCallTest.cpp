/*
 * Checks when calls scheduled on a component fire and what cancels them. Each test steps an App by
 * hand with chosen frame lengths, and the calls write their name and frame number to a journal, so
 * one comparison covers order, count and frame. Simulated time comes only from the steps, so the
 * due times can be worked out exactly.
 */
#include <gmock/gmock.h>

#include "tests/platform/runtime/Recorder.h"

using namespace qb;
using qb::test::Journal;
using ::testing::ElementsAre;

namespace {
class Caller : public Component {
public:
    Journal j;
    void note(const std::string& what) { j.push_back(what + "@" + std::to_string(app().frameCount())); }
    // Never finishes by itself, so there is a live routine for stopAllRoutines() to stop.
    Routine forever() {
        for (;;) co_await nextFrame();
    }
};
}  // namespace

TEST(DelayedCall, SurvivesStoppingAllRoutinesAndCancelByNameStopsIt) {
    App app;
    auto& c = app.createObject("o").add<Caller>();
    c.startRoutine(c.forever());
    c.invoke("Keep", 0.1, [&] { c.note("keep"); });
    c.invoke("Drop", 0.1, [&] { c.note("drop"); });
    c.stopAllRoutines();
    EXPECT_TRUE(c.isInvoking("Keep"));
    c.cancelInvoke("Drop");
    EXPECT_FALSE(c.isInvoking("Drop"));
    // Five steps of 0.02 reach 0.1, hence frame 5; the other five show that it fires once.
    for (int i = 0; i < 10; ++i) app.step(0.02);
    EXPECT_THAT(c.j, ElementsAre("keep@5"));
    EXPECT_FALSE(c.isInvoking("Keep"));
}

TEST(DelayedCall, DueExactlyAtTheFrameTimeFiresInThatFrame) {
    App app;
    auto& c = app.createObject("o").add<Caller>();
    c.invoke("A", 0.04, [&] { c.note("a"); });
    app.step(0.02);
    app.step(0.02);
    EXPECT_THAT(c.j, ElementsAre("a@2"));
}

TEST(DelayedCall, RepeatingCallCatchesUpEveryIntervalOfALongFrame) {
    App app;
    auto& c = app.createObject("o").add<Caller>();
    c.invokeRepeating("Tick", 1.0, 0.25, [&] { c.note("t"); });
    app.step(0.5);  // nothing due yet
    app.step(1.0);  // due at 1.0, 1.25 and 1.5
    app.step(0.1);
    EXPECT_THAT(c.j, ElementsAre("t@2", "t@2", "t@2"));
    // The next call would be due at 1.75, which the long step passes.
    c.cancelInvoke("Tick");
    app.step(5);
    EXPECT_EQ(c.j.size(), 3u);
}

TEST(DelayedCall, CallsFireInDueOrderAndPostedOnesWaitForTheNextFrame) {
    App app;
    auto& c = app.createObject("o").add<Caller>();
    c.invoke("Late", 0.03, [&] { c.note("late"); });
    c.invoke("Early", 0.01, [&] {
        c.note("early");
        c.invoke("Posted", 0, [&] { c.note("posted"); });
    });
    // Due together with Early but scheduled after it, so it fires second.
    c.invoke("Tie", 0.01, [&] { c.note("tie"); });
    app.step(0.05);
    app.step(0.01);
    EXPECT_THAT(c.j, ElementsAre("early@1", "tie@1", "late@1", "posted@2"));
}

TEST(DelayedCall, DestroyedOwnerCancelsItsCalls) {
    App app;
    auto& o = app.createObject("o");
    auto& c = o.add<Caller>();
    // A local counter outlives the destroyed component, whose journal may not.
    int fired = 0;
    c.invoke("X", 0.1, [&] { ++fired; });
    o.destroy();
    app.step(1);
    EXPECT_EQ(fired, 0);
}
