/*
 * Checks the ways a tween can end besides running its course: killed through its handle, by target
 * or for a whole App, or dropped because its object went away. Typically a test starts tweens
 * whose completions bump a counter, steps the App in frames of 0.1 s, ends some of the tweens and
 * steps on, so that a late write or a late completion would show in the scale or the count.
 */
#include <gmock/gmock.h>

#include "platform/tween/Tweens.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/CanvasGroup.h"
#include "tests/platform/tween/TweenTestUtil.h"

using namespace qb;
using qb::test::frames;
using qb::test::near;

TEST(TweenKill, AKilledTweenStaysWhereItIsAndNeverCompletes) {
    App app;
    auto& o = app.createObject("o");
    int completions = 0;
    TweenHandle h = tween::scaleTo(o, 2.0f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++completions; });
    // 0.3 s into a linear second from 1 to 2, so the scale stands at 1.3 when the kill comes.
    frames(app, 3);
    h.kill();
    frames(app, 20);
    EXPECT_TRUE(near(o.transform().localScale.x, 1.3f));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(h.state(), TweenState::Killed);
    h.kill(true);  // ended already: nothing more happens
    EXPECT_EQ(completions, 0);
}

TEST(TweenKill, KillingWithCompleteWritesTheEndAndCompletesOnce) {
    App app;
    auto& o = app.createObject("o");
    int completions = 0;
    TweenHandle h = tween::scaleTo(o, 2.0f, 1.0f).setLoops(3, LoopType::Yoyo).onComplete([&] { ++completions; });
    frames(app, 3);
    // Killed in its first run, yet the value written is that of the last: the three runs go 1 to
    // 2, 2 to 1 and 1 to 2.
    h.kill(true);
    frames(app, 50);
    EXPECT_EQ(o.transform().localScale.x, 2.0f);  // the end of an odd number of yoyo runs
    EXPECT_EQ(completions, 1);
}

TEST(TweenKill, KillAllStopsEveryTweenOfThatAppAndNoneOfAnother) {
    App a, b;
    int doneA = 0, doneB = 0;
    auto& oa = a.createObject("o");
    auto& pa = a.createObject("p");
    auto& ob = b.createObject("o");
    tween::scaleTo(oa, 2.0f, 1.0f).onComplete([&] { ++doneA; });
    tween::shakePosition(pa, 1.0f, 5.0f).onComplete([&] { ++doneA; });
    tween::scaleTo(pa, 3.0f, 1.0f).setDelay(0.5).onComplete([&] { ++doneA; });  // still waiting
    tween::scaleTo(ob, 2.0f, 1.0f).onComplete([&] { ++doneB; });
    frames(a, 2);
    frames(b, 2);
    const Vec3 frozen = oa.transform().localScale;
    // The delayed tween has not begun after 0.2 s but counts all the same, which makes three.
    EXPECT_EQ(tween::killAll(a), 3u);
    frames(a, 20);
    frames(b, 20);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(oa.transform().localScale, frozen);
    EXPECT_EQ(pa.transform().localScale, (Vec3{1, 1, 1}));
    EXPECT_EQ(TweenManager::of(a).activeCount(), 0u);
    EXPECT_EQ(doneB, 1);
    EXPECT_EQ(ob.transform().localScale, (Vec3{2, 2, 2}));
}

TEST(TweenKill, KillingATargetsTweensLeavesTheOthersRunning) {
    App app;
    auto& o = app.createObject("o");
    auto& p = app.createObject("p");
    int done = 0;
    tween::scaleTo(o, 2.0f, 0.5f).onComplete([&] { ++done; });
    tween::rotateTo(o, Vec3{0, 0, 90}, 0.5f).onComplete([&] { ++done; });
    // Adding 10 where the others add 1 shows in one number whose completions ran: 10 means this
    // one and neither of the others.
    tween::scaleTo(p, 2.0f, 0.5f).onComplete([&] { done += 10; });
    frames(app, 1);
    EXPECT_EQ(tween::killTweensOf(o), 2u);
    frames(app, 5);
    EXPECT_EQ(done, 10);
}

TEST(TweenKill, KillAllFromACompletionDuringThePassIsSafe) {
    App app;
    auto& o = app.createObject("o");
    int later = 0;
    tween::scaleTo(o, 2.0f, 0.1f).onComplete([&] {
        // This runs inside the tween pass, while the 1 s tween started below is still active; had
        // that one survived, it would go on writing the scale after the new tween ended, and x
        // would not rest at 3.
        tween::killAll(app);
        tween::scaleTo(o, 3.0f, 0.1f).onComplete([&] { ++later; });  // started after the kill: runs
    });
    tween::scaleTo(o, 5.0f, 1.0f).onComplete([&] { later += 100; });
    frames(app, 5);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(o.transform().localScale.x, 3.0f);
}

TEST(TweenTarget, ATweenWhoseObjectIsDestroyedStopsHarmlessly) {
    App app;
    auto& parent = app.createObject("parent");
    auto& child = app.createObject("child", &parent);
    auto& other = app.createObject("other");
    int done = 0;
    tween::scaleTo(child, 2.0f, 0.5f).onComplete([&] { ++done; });
    tween::shakePosition(parent, 0.5f, 3.0f).onComplete([&] { ++done; });
    tween::scaleTo(other, 2.0f, 0.5f).onComplete([&] { done += 10; });
    frames(app, 2);
    // Destroying the parent takes the child with it, so the tweens of both must go; neither adds
    // its 1, and done ends at 10.
    parent.destroy();
    frames(app, 10);  // the freed objects are never written to (the sanitizers would tell)
    EXPECT_EQ(done, 10);
    EXPECT_EQ(TweenManager::of(app).activeCount(), 0u);
    // A new object (perhaps at a freed address) tweens normally.
    auto& fresh = app.createObject("fresh");
    tween::scaleTo(fresh, 2.0f, 0.2f).onComplete([&] { ++done; });
    frames(app, 2);
    EXPECT_EQ(done, 11);
}

// Between its destroy and the safe point an object is still in memory: the tween pass of that
// frame must leave it alone (and drop the tween without completing it).
TEST(TweenTarget, AnObjectMarkedForDestructionIsNotWrittenInTheRestOfItsFrame) {
    struct Case {
        const char* name;
        bool onComponent;
    };
    for (const Case c : {Case{"object tween", false}, Case{"component tween", true}}) {
        SCOPED_TRACE(c.name);
        App app;
        auto& o = app.createObject("o");
        auto& g = o.add<CanvasGroup>();
        int done = 0;
        if (c.onComponent) tween::fade(g, 0.0f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++done; });
        else tween::scaleTo(o, 2.0f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++done; });
        frames(app, 2);  // 0.2 s of 1 s: scale 1.2, alpha 0.8
        auto read = [&] { return c.onComponent ? g.alpha() : o.transform().localScale.x; };
        float atDestroy = -1, atEndOfFrame = -1;
        // Input hooks run before the tween pass of the same step, so the tween meets an object
        // that is already marked but not yet freed.
        app.addHook(Phase::Input, [&] {
            atDestroy = read();
            o.destroy();
        });
        app.addHook(Phase::EndOfFrame, [&] { atEndOfFrame = read(); });
        app.step(0.1);  // the object is freed at this step's end: no more steps
        EXPECT_FLOAT_EQ(atDestroy, c.onComponent ? 0.8f : 1.2f);
        // Exact equality, not a tolerance: one more write would have moved the value by 0.1.
        EXPECT_EQ(atEndOfFrame, atDestroy);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(TweenManager::of(app).activeCount(), 0u);
    }
}

TEST(TweenTarget, ZeroDurationEndsInTheFirstPass) {
    App app;
    auto& o = app.createObject("o");
    int done = 0;
    tween::scaleTo(o, 3.0f, 0.0f).onComplete([&] { ++done; });
    tween::scaleTo(o, 4.0f, -1.0f).onComplete([&] { ++done; });  // taken as 0
    // Starting a tween completes nothing by itself; even one without duration waits for the next
    // step.
    EXPECT_EQ(done, 0);
    app.step(0.02);
    EXPECT_EQ(done, 2);
    // Both ended in the same pass, in the order they were started, so the later one's value
    // stands.
    EXPECT_EQ(o.transform().localScale.x, 4.0f);
}
