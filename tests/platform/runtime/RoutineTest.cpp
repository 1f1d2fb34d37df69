/*
 * Runs coroutines on components and checks where in a frame they resume, in what order, and when
 * they end. startRoutine carries a body to its first wait; from there on app.step moves it
 * forward. The helper components write to a journal, and the order of its lines is what the tests
 * compare. A stopped routine does not resume, but its coroutine frame stays alive while routines
 * are being run, so that one which stops itself can still reach its next wait.
 */
#include <gmock/gmock.h>

#include "tests/platform/runtime/Recorder.h"

using namespace qb;
using qb::test::Journal;
using ::testing::ElementsAre;

namespace {

// Writes "<name>@<frame>:<phase>" each time one of its routines resumes.
class Runner : public Component {
public:
    explicit Runner(Journal& j) : j_(j) {}
    Journal& j_;
    // Keeps "?" until a callback or hook sets it, so "?" in a line means the routine ran before
    // the first frame.
    std::string phase = "?";

    void mark(const std::string& what) { j_.push_back(what + "@" + std::to_string(app().frameCount()) + ":" + phase); }

    // The arguments are taken by value because they must live in the coroutine frame across waits;
    // a reference to a caller's temporary would dangle after the first one.
    Routine waits(std::string n, WaitAwaiter w, int times = 1) {
        mark(n + ".begin");
        for (int i = 0; i < times; ++i) {
            // Each round awaits a new copy, so one wait can serve several times.
            co_await WaitAwaiter(w);
            mark(n);
        }
    }
    Routine secondsLoop(double s, int times) {
        for (int i = 0; i < times; ++i) {
            co_await waitSeconds(s);
            // to_string gives six decimals, which hides tiny rounding errors in the time but would
            // show a drift of a whole frame.
            j_.push_back(std::to_string(app().time()));
        }
    }

protected:
    // Comes before the waiting routines resume in this frame, which is why they read "frame" and
    // not an earlier phase.
    void onFrame() override { phase = "frame"; }
    void onFixedStep() override { phase = "fixed"; }
};

// Marks the phase the App is in, so a resume can say where it happened.
struct PhaseMarks {
    // Only registers hooks, which stay in the App and keep a reference to r. "eof" is set while
    // drawing, so a routine that reads it resumed after the Draw hooks.
    explicit PhaseMarks(App& app, Runner& r) {
        app.addHook(Phase::Draw, [&r] { r.phase = "eof"; });
        app.addHook(Phase::Pump, [&r] { r.phase = "pump"; });
    }
};

}  // namespace

TEST(Routine, StartRunsToTheFirstWait) {
    Journal j;
    App app;
    auto& r = app.createObject("o").add<Runner>(j);
    r.startRoutine(r.waits("a", nextFrame()));
    EXPECT_THAT(j, ElementsAre("a.begin@0:?"));
}

TEST(Routine, EachWaitResumesInItsFrameAndPhase) {
    struct Case {
        const char* name;
        WaitAwaiter wait;
        std::vector<std::string> expected;
    };
    // Frames of 0.015 s: fixed steps (0.02 s) fall in frames 2 and 3, 4, 6...
    std::vector<Case> cases = {
        {"next frame", nextFrame(), {"w.begin@0:?", "w@1:frame", "w@2:frame"}},
        {"end of frame", endOfFrame(), {"w.begin@0:?", "w@1:eof", "w@2:eof"}},
        {"fixed step", nextFixedStep(), {"w.begin@0:?", "w@2:fixed", "w@3:fixed"}},
        {"seconds", waitSeconds(0.03), {"w.begin@0:?", "w@2:frame", "w@4:frame"}},
        {"until", waitUntil([] { return App::current()->frameCount() % 3 == 0; }), {"w.begin@0:?", "w@3:frame", "w@6:frame"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        App app;
        auto& r = app.createObject("o").add<Runner>(j);
        PhaseMarks marks(app, r);
        // Two rounds show what the second wait counts from: 0.03 s at 0.015 s a frame ends in
        // frame 2 and, counted from there, in frame 4. The "until" condition already holds in
        // frame 0 and again right after the resume in frame 3, yet the routine resumes in frames 3
        // and 6, so a condition that is true when awaited does not let it run straight on.
        r.startRoutine(r.waits("w", c.wait, 2));
        for (int i = 0; i < 7; ++i) app.step(0.015);
        EXPECT_EQ(j, c.expected);
    }
}

TEST(Routine, SecondsAreGameTimeWithoutDrift) {
    Journal j;
    App app;
    auto& r = app.createObject("o").add<Runner>(j);
    // At 0.02 s a frame the three waits end in frames 5, 10 and 15.
    r.startRoutine(r.secondsLoop(0.1, 3));
    for (int i = 0; i < 20; ++i) app.step(0.02);
    EXPECT_THAT(j, ElementsAre("0.100000", "0.200000", "0.300000"));
}

TEST(Routine, InterleavedRoutinesResumeInStartOrder) {
    Journal j;
    App app;
    auto& r = app.createObject("o").add<Runner>(j);
    r.startRoutine(r.waits("a", waitSeconds(0.02), 2));
    r.startRoutine(r.waits("b", nextFrame(), 3));
    // In frame 2 all three are due and resume as a, b, c: the order of starting decides, not the
    // kind or length of the wait.
    r.startRoutine(r.waits("c", waitSeconds(0.04), 1));
    for (int i = 0; i < 3; ++i) app.step(0.02);
    EXPECT_THAT(j, ElementsAre("a.begin@0:?", "b.begin@0:?", "c.begin@0:?", "a@1:frame", "b@1:frame", "a@2:frame",
                               "b@2:frame", "c@2:frame", "b@3:frame"));
}

namespace {
class Nester : public Component {
public:
    Journal j;
    Routine inner() {
        j.push_back("inner.begin");
        co_await waitSeconds(0.05);
        j.push_back("inner.end");
    }
    // Has no wait, so outer goes straight on, still inside startRoutine.
    Routine instant() {
        j.push_back("instant");
        co_return;
    }
    Routine outer() {
        j.push_back("outer.begin");
        co_await instant();
        j.push_back("after instant");
        co_await inner();
        j.push_back("outer.end@" + std::to_string(app().frameCount()));
    }
};
}  // namespace

TEST(Routine, NestedRoutineIsAwaitedAndItsParentResumesInTheSameFrame) {
    App app;
    auto& n = app.createObject("o").add<Nester>();
    n.startRoutine(n.outer());
    EXPECT_THAT(n.j, ElementsAre("outer.begin", "instant", "after instant", "inner.begin"));
    // The 0.05 s are over in frame 3, at 0.06 s, and outer must end in that frame, not in the
    // next.
    for (int i = 0; i < 5; ++i) app.step(0.02);
    EXPECT_THAT(n.j, ElementsAre("outer.begin", "instant", "after instant", "inner.begin", "inner.end", "outer.end@3"));
    EXPECT_EQ(app.routines().count(), 0u);
}

namespace {
class Stopper : public Component {
public:
    Journal j;
    int ticks = 0;
    Routine sibling(std::string n) {
        // Has no end of its own, so a routine of this kind counts as live until something stops
        // it.
        for (;;) {
            co_await nextFrame();
            j.push_back(n);
        }
    }
    Routine killer() {
        co_await nextFrame();
        j.push_back("killer");
        stopAllRoutines();  // itself included: it never resumes after this wait
        j.push_back("killer goes on to its wait");
        co_await nextFrame();
        j.push_back("never");
    }
};
}  // namespace

TEST(Routine, StoppingEveryRoutineFromInsideIsSafe) {
    App app;
    auto& s = app.createObject("o").add<Stopper>();
    s.startRoutine(s.sibling("before"));
    s.startRoutine(s.killer());
    s.startRoutine(s.sibling("after"));
    // In frame 1 "before" has its turn, then killer stops them all, so "after" never gets one.
    for (int i = 0; i < 4; ++i) app.step(0.02);
    EXPECT_THAT(s.j, ElementsAre("before", "killer", "killer goes on to its wait"));
    EXPECT_EQ(app.routines().count(), 0u);
    // The component still works: a new routine runs.
    s.startRoutine(s.sibling("new"));
    app.step(0.02);
    EXPECT_THAT(s.j.back(), "new");
}

// Live routines are counted per component: a stopped or finished one is not.
TEST(Routine, LiveRoutinesAreCountedPerComponent) {
    App app;
    auto& a = app.createObject("a").add<Stopper>();
    auto& b = app.createObject("b").add<Stopper>();
    a.startRoutine(a.sibling("a1"));
    auto second = a.startRoutine(a.sibling("a2"));
    b.startRoutine(b.sibling("b1"));
    EXPECT_EQ(app.routines().count(a), 2u);
    EXPECT_EQ(app.routines().count(b), 1u);
    a.stopRoutine(second);
    EXPECT_EQ(app.routines().count(a), 1u);
    b.stopAllRoutines();
    EXPECT_EQ(app.routines().count(b), 0u);
    // Stopping everything on b left a's first routine alone.
    EXPECT_EQ(app.routines().count(), 1u);
}

TEST(Routine, StopByHandleAndStaleHandlesAreHarmless) {
    App app;
    auto& s = app.createObject("o").add<Stopper>();
    auto a = s.startRoutine(s.sibling("a"));
    s.startRoutine(s.sibling("b"));
    app.step(0.02);
    s.stopRoutine(a);
    s.stopRoutine(a);
    // A handle that did not come from startRoutine is ignored, just like the second stop of a.
    s.stopRoutine(RoutineHandle{12345});
    EXPECT_FALSE(s.isRoutineRunning(a));
    app.step(0.02);
    EXPECT_THAT(s.j, ElementsAre("a", "b", "b"));
}

TEST(Routine, DeactivationAndDestructionStopRoutinesButDisablingDoesNot) {
    App app;
    auto& o = app.createObject("o");
    auto& s = o.add<Stopper>();
    s.startRoutine(s.sibling("x"));
    s.setEnabled(false);
    app.step(0.02);
    EXPECT_THAT(s.j, ElementsAre("x"));
    o.setActive(false);
    app.step(0.02);
    EXPECT_THAT(s.j, ElementsAre("x"));
    // On an inactive object startRoutine gives back a handle that tests false.
    EXPECT_FALSE(s.startRoutine(s.sibling("inactive")));
    o.setActive(true);
    s.startRoutine(s.sibling("y"));
    o.destroy();
    app.step(0.02);
    // The object and its component are gone by now, so only the App is asked.
    EXPECT_EQ(app.routines().count(), 0u);
}

namespace {
class Thrower : public Component {
public:
    Routine boom() {
        // Waits first so that the throw happens inside app.step and not inside startRoutine.
        co_await nextFrame();
        throw std::runtime_error("bad data");
    }
};
}  // namespace

TEST(Routine, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    App app;
    auto& cap = app.captureLog();
    auto& t = app.createObject("o").add<Thrower>();
    t.startRoutine(t.boom());
    // The exception does not leave step; its text goes to the log.
    app.step(0.02);
    EXPECT_TRUE(cap.contains("bad data"));
    EXPECT_EQ(app.routines().count(), 0u);
}

namespace {
struct Local {
    Journal& j;
    std::string name;
    // Shows in the journal when the coroutine frame that holds this local is destroyed.
    ~Local() { j.push_back("~" + name); }
};

class Holder : public Component {
public:
    explicit Holder(Journal& journal) : j(journal) {}
    Journal& j;
    // Filled in by the test once startRoutine has returned; holds() reads it only after its first
    // wait, so it is set by then.
    RoutineHandle handle;
    bool stopsItself = false;
    Routine holds() {
        Local local{j, "local"};
        for (;;) {
            co_await nextFrame();
            if (stopsItself) {
                // The coroutine frame has to survive this call, because the next line and the
                // loop's following wait still use it.
                stopRoutine(handle);
                j.push_back("stopped itself");
            }
        }
    }
};
}  // namespace

// A stopped routine's frame (and so its locals) is destroyed at the first point where no routine
// runs: at once from outside the routine pass, at the end of the pass from inside it.
TEST(Routine, AStoppedRoutinesLocalsAreDestroyedAtTheFirstPointNoRoutineRuns) {
    struct Case {
        const char* name;
        std::function<void(App&, Holder&)> stop;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {"by handle between frames",
         [](App&, Holder& h) {
             h.stopRoutine(h.handle);
             h.j.push_back("stop returned");
         },
         {"~local", "stop returned"}},
        {"by itself: after its resume, before the delayed calls",
         [](App& app, Holder& h) {
             h.stopsItself = true;
             // A delay of 0 falls due within the next step, after the routines have run, so the
             // local must be gone before this line is written.
             h.invoke("after", 0, [&h] { h.j.push_back("delayed call"); });
             app.step(0.02);
         },
         {"stopped itself", "~local", "delayed call"}},
        {"from a hook inside the frame",
         [](App& app, Holder& h) {
             // An Input hook runs inside step but outside the routine pass, so the local can go
             // before stopRoutine returns.
             int id = app.addHook(Phase::Input, [&h] {
                 h.stopRoutine(h.handle);
                 h.j.push_back("stop returned");
             });
             app.step(0.02);
             app.removeHook(id);
         },
         {"~local", "stop returned"}},
        {"by destroying its object: at the frame's safe point",
         [](App& app, Holder& h) {
             int id = app.addHook(Phase::Input, [&h] {
                 // Only asks for the end: the object and its routine's local last until after the
                 // EndOfFrame hooks, so the hook added below can still use h.
                 h.object().destroy();
                 h.j.push_back("destroy returned");
             });
             app.addHook(Phase::EndOfFrame, [&h] { h.j.push_back("end of frame"); });
             app.step(0.02);
             app.removeHook(id);
         },
         {"destroy returned", "end of frame", "~local"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        App app;
        auto& h = app.createObject("o").add<Holder>(j);
        h.handle = h.startRoutine(h.holds());
        // Takes the routine through one resume to its next wait, with the local alive and nothing
        // journalled yet.
        app.step(0.02);
        c.stop(app, h);
        // The component may be gone here, so only the journal is read.
        EXPECT_EQ(j, c.journal);
    }
}
