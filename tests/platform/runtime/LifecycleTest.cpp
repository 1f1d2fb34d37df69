#include <gmock/gmock.h>

#include "tests/platform/runtime/Recorder.h"

using namespace qb;
using qb::test::Journal;
using qb::test::Recorder;
using qb::test::take;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Lifecycle, AddToActiveObjectWakesAndEnablesAtOnceAndStartsBeforeFirstFrame) {
    Journal j;
    App app;
    auto& o = app.createObject("o");
    o.add<Recorder>(j, "a");
    EXPECT_THAT(take(j), ElementsAre("a.wake", "a.enable"));
    app.step(0.01);  // no fixed step yet: 0.01 < 0.02
    EXPECT_THAT(take(j), ElementsAre("a.start", "a.frame"));
    app.step(0.01);
    EXPECT_THAT(take(j), ElementsAre("a.fixed", "a.frame"));
}

TEST(Lifecycle, WakeWaitsForTheFirstActivation) {
    Journal j;
    App app;
    auto& parent = app.createObject("parent");
    auto& child = app.createObject("child", &parent);
    parent.setActive(false);
    child.add<Recorder>(j, "c");
    app.step(0.02);
    EXPECT_THAT(take(j), IsEmpty());
    parent.setActive(true);
    EXPECT_THAT(take(j), ElementsAre("c.wake", "c.enable"));
    parent.setActive(false);
    EXPECT_THAT(take(j), ElementsAre("c.disable"));
    parent.setActive(true);  // woken once only
    EXPECT_THAT(take(j), ElementsAre("c.enable"));
}

TEST(Lifecycle, ActivationRunsPreOrderAndSkipsInactiveChildren) {
    Journal j;
    App app;
    auto& root = app.createObject("root");
    auto& a = app.createObject("a", &root);
    auto& b = app.createObject("b", &root);
    auto& a1 = app.createObject("a1", &a);
    root.setActive(false);
    b.setActive(false);
    root.add<Recorder>(j, "root");
    a.add<Recorder>(j, "a");
    a1.add<Recorder>(j, "a1");
    b.add<Recorder>(j, "b");
    root.setActive(true);
    EXPECT_THAT(take(j), ElementsAre("root.wake", "root.enable", "a.wake", "a.enable", "a1.wake", "a1.enable"));
}

TEST(Lifecycle, DisabledComponentWakesButNeitherEnablesNorStarts) {
    Journal j;
    App app;
    auto& o = app.createObject("o");
    o.setActive(false);
    auto& r = o.add<Recorder>(j, "r");
    r.setEnabled(false);
    o.setActive(true);
    app.step(0.02);
    EXPECT_THAT(take(j), ElementsAre("r.wake"));
    r.setEnabled(true);
    app.step(0.02);
    EXPECT_THAT(take(j), ElementsAre("r.enable", "r.start", "r.frame"));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    Journal j;
    App app;
    auto& o = app.createObject("o");
    auto& r = o.add<Recorder>(j, "r");
    o.add<Recorder>(j, "s");
    app.step(0.01);
    take(j);
    r.whenFrame = [](Recorder& self) { self.object().destroy(); };
    app.step(0.01);
    // s still gets its frame this step: the object is gone after the frame's passes.
    EXPECT_THAT(take(j), ElementsAre("r.fixed", "s.fixed", "r.frame", "r.disable", "r.destroy", "s.disable", "s.destroy"));
    EXPECT_EQ(app.find("o"), nullptr);
    app.step(0.02);
    EXPECT_THAT(take(j), IsEmpty());
}

TEST(Lifecycle, ComponentAddedDuringAFramePassStartsNextFrame) {
    Journal j;
    App app;
    auto& o = app.createObject("o");
    auto& r = o.add<Recorder>(j, "r");
    app.step(0.01);
    take(j);
    bool added = false;
    r.whenFrame = [&](Recorder& self) {
        if (added) return;
        added = true;
        self.object().add<Recorder>(j, "late");
    };
    app.step(0.01);
    EXPECT_THAT(take(j), ElementsAre("r.fixed", "r.frame", "late.wake", "late.enable"));
    app.step(0.01);
    EXPECT_THAT(take(j), ElementsAre("late.start", "r.frame", "late.frame"));
}

TEST(Lifecycle, NoticesReachActiveEnabledComponents) {
    Journal j;
    App app;
    app.createObject("a").add<Recorder>(j, "a");
    auto& b = app.createObject("b");
    b.add<Recorder>(j, "b");
    b.setActive(false);
    take(j);
    app.notifyFocus(false);
    app.notifyPause(true);
    app.quit();
    EXPECT_THAT(take(j), ElementsAre("a.blur", "a.pause", "a.quit"));
    EXPECT_TRUE(app.quitRequested());
}

TEST(Lifecycle, DestroyingTheAppDisablesAndDestroysEverything) {
    Journal j;
    {
        App app;
        app.createObject("a").add<Recorder>(j, "a");
        take(j);
    }
    EXPECT_THAT(j, ElementsAre("a.disable", "a.destroy"));
}

namespace {
// Only a frame update, or only a fixed step, or neither: the App stops visiting a component for
// what it lacks, and must keep calling the rest in creation order.
class FrameOnly : public Component {
public:
    FrameOnly(Journal& j, std::string id) : j_(j), id_(std::move(id)) {}

protected:
    void onFrame() override { j_.push_back(id_ + ".frame"); }

private:
    Journal& j_;
    std::string id_;
};
class FixedOnly : public Component {
public:
    FixedOnly(Journal& j, std::string id) : j_(j), id_(std::move(id)) {}

protected:
    void onFixedStep() override { j_.push_back(id_ + ".fixed"); }

private:
    Journal& j_;
    std::string id_;
};
class Idle : public Component {};
}  // namespace

TEST(Lifecycle, ComponentsWithoutUpdatesDropOutAndTheOthersKeepTheirOrderFrameAfterFrame) {
    Journal j;
    App app;
    auto& o = app.createObject("o");
    o.add<Idle>();
    o.add<FrameOnly>(j, "f1");
    o.add<FixedOnly>(j, "x1");
    o.add<Idle>();
    o.add<Recorder>(j, "r");
    o.add<FixedOnly>(j, "x2");
    o.add<FrameOnly>(j, "f2");
    app.step(0.02);  // the starts: fixed steps come before them, so this frame has none
    EXPECT_THAT(take(j), ElementsAre("r.wake", "r.enable", "r.start", "f1.frame", "r.frame", "f2.frame"));
    for (int frame = 0; frame < 3; ++frame) {
        app.step(0.02);
        auto got = take(j);
        EXPECT_THAT(got, ElementsAre("x1.fixed", "r.fixed", "x2.fixed", "f1.frame", "r.frame", "f2.frame")) << frame;
    }
    // A component added later joins at the end of both orders, from its first frame on.
    o.add<Recorder>(j, "late");
    take(j);
    app.step(0.02);
    EXPECT_THAT(take(j), ElementsAre("x1.fixed", "r.fixed", "x2.fixed", "late.start", "f1.frame", "r.frame", "f2.frame", "late.frame"));
    app.step(0.02);
    EXPECT_THAT(take(j),
                ElementsAre("x1.fixed", "r.fixed", "x2.fixed", "late.fixed", "f1.frame", "r.frame", "f2.frame", "late.frame"));
}

// A frame visits the components callable at that moment, in creation order, even when an
// earlier one's frame shows or hides a later one, and even after many quiet frames in which
// nothing moved.
TEST(Lifecycle, AFrameFollowsWhatEarlierFramesOfTheSamePassShowAndHide) {
    Journal j;
    App app;
    auto& a = app.createObject("a").add<Recorder>(j, "a");
    auto& bObj = app.createObject("b");
    auto& b = bObj.add<Recorder>(j, "b");
    auto& cObj = app.createObject("c");
    cObj.add<Recorder>(j, "c");
    app.step(0.01);
    bObj.setActive(false);
    for (int i = 0; i < 5; ++i) app.step(0.01);  // quiet frames: only a and c
    take(j);
    a.whenFrame = [&](Recorder&) {
        bObj.setActive(true);
        cObj.setActive(false);
    };
    app.step(0.01);
    EXPECT_THAT(take(j), ElementsAre("a.frame", "b.enable", "c.disable", "b.frame"));
    a.whenFrame = nullptr;
    b.whenFrame = [&](Recorder&) { cObj.setActive(true); };
    app.step(0.01);
    app.step(0.01);
    EXPECT_THAT(take(j), ElementsAre("a.fixed", "b.fixed", "a.frame", "b.frame", "c.enable", "c.frame",  //
                                     "a.frame", "b.frame", "c.frame"));
    // Destroyed by an earlier frame: not called again, though nothing was shown or hidden.
    b.whenFrame = nullptr;
    a.whenFrame = [&](Recorder&) { app.destroy(*cObj.get<Recorder>()); };
    app.step(0.01);
    EXPECT_THAT(take(j), ElementsAre("a.fixed", "b.fixed", "c.fixed", "a.frame", "b.frame", "c.disable", "c.destroy"));
}
