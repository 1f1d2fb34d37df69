// The show/hide animation and the small animations on the simulated clock.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "presentation/ExampleSwitcher.h"
#include "presentation/JumpInJumpOut.h"
#include "presentation/MinMaxHelper.h"
#include "presentation/SubMenuButtonMover.h"
#include "presentation/UIAnimController.h"
#include "tests/presentation/PresentationFixture.h"

namespace {

using Brindlewick::UI::JumpInJumpOut;
using Brindlewick::UI::MinMaxHelper;

// A panel with the component under test and a log of its events, each stamped with the clock in
// tenths of a second. The listeners capture this, so a Panel must stay where it was built and not
// be copied or moved.
struct Panel {
    // Declared first because the members below are created in its app and refer to objects there;
    // it is also destroyed last.
    rtltest::Ui ui;
    qb::SceneObject& o = qb::createElement(ui.app, "Panel", ui.canvas.object()).object();
    qb::CanvasGroup* group = &o.add<qb::CanvasGroup>();
    JumpInJumpOut* p = nullptr;
    std::vector<std::string> events;
    // Without a group the default one is destroyed before the component exists, so the component
    // never sees it, and alpha() then reports -1.
    explicit Panel(std::function<void(JumpInJumpOut&)> setup = {}, bool withGroup = true) {
        if (!withGroup) {
            ui.app.destroy(*group);
            group = nullptr;
        }
        // Settings first, then wake: the component is added to an inactive object.
        o.setActive(false);
        p = &o.add<JumpInJumpOut>();
        if (setup) setup(*p);
        p->onShowFinished.add([this] { events.push_back("shown " + time()); });
        p->onHideStarted.add([this] { events.push_back("hiding " + time()); });
        p->onHideFinished.add([this] { events.push_back("hidden " + time()); });
        // Waking comes after the listeners are added, so an event raised while waking would be
        // logged too.
        o.setActive(true);
    }
    // Adding 0.5 rounds to the nearest tenth, so a finish a frame early or late still gives the
    // same stamp: 0.48 s becomes 5.3 and is cut to 5.
    std::string time() const { return std::to_string(static_cast<int>(ui.app.time() * 10 + 0.5)); }  // tenths
    float scale() const { return o.transform().localScale.x; }
    float alpha() const { return group ? group->alpha() : -1; }
};

TEST(JumpInJumpOut, ShowHideAndHideThenShowOnTheClock) {
    Panel d;
    EXPECT_EQ(d.p->mState, JumpInJumpOut::State::Invisible);
    d.o.transform().localScale = {0, 0, 0};
    d.p->Show();
    d.ui.runTo(0.6);
    EXPECT_EQ(d.p->mState, JumpInJumpOut::State::Visible);
    EXPECT_NEAR(d.scale(), 1, 1e-4);
    // The angle may be read as 0 to 360, so a tilt of -10 degrees comes back as 350. Both ends are
    // accepted, which allows 15 degrees either way with a little slack.
    const float z = d.o.transform().localRotation.euler().z;
    EXPECT_TRUE(z <= 15.01f || z >= 344.99f) << z;
    d.p->Hide();
    d.ui.runTo(1.2);
    EXPECT_NEAR(d.scale(), 0, 1e-4);
    EXPECT_EQ(d.alpha(), 0);
    d.p->Show();
    d.ui.runTo(1.8);
    EXPECT_NEAR(d.scale(), 1, 1e-4);
    EXPECT_EQ(d.alpha(), 1) << "a show brings the alpha back after a hide";
    // Each animation takes about half a second from its call: the hide called at 0.6 ends at 1.1,
    // the show called at 1.2 at 1.7.
    EXPECT_EQ(d.events, (std::vector<std::string>{"shown 5", "hiding 6", "hidden 11", "shown 17"}));
}

// The hide begun at 0.6 would end near 1.1. Running on to 1.5 gives it time to do so, so the
// absence of a "hidden" event proves that Show cancelled it and didn't merely run beside it. The
// new show takes its full half second from 0.8 and ends at 1.3.
TEST(JumpInJumpOut, ShowStopsARunningHide) {
    Panel d;
    d.p->Show();
    d.ui.runTo(0.6);
    d.p->Hide();
    d.ui.runTo(0.8);
    d.p->Show();
    d.ui.runTo(1.5);
    EXPECT_EQ(d.alpha(), 1);
    EXPECT_NEAR(d.scale(), 1, 1e-4);
    EXPECT_EQ(d.events, (std::vector<std::string>{"shown 5", "hiding 6", "shown 13"}));
}

TEST(JumpInJumpOut, StartStatesAndShortCuts) {
    struct Case {
        const char* name;
        std::function<void(JumpInJumpOut&)> setup;
        float alpha, scale;
        bool blocks;
        JumpInJumpOut::State state;
    };
    const Case cases[] = {
        {"without animation, shown", [](JumpInJumpOut& j) { j.startWithoutAnimation = true; j.controlUIRaycast = true; },
         1, 1, true, JumpInJumpOut::State::Visible},
        {"without animation, hidden",
         [](JumpInJumpOut& j) { j.startWithoutAnimation = j.hideOnStart = j.controlUIRaycast = true; }, 0, 0, false,
         JumpInJumpOut::State::Invisible},
    };
    // No clock step is made before the checks: these start states must be in place as soon as the
    // component wakes, with the exact end values and not ones near them.
    for (const auto& c : cases) {
        Panel d(c.setup);
        EXPECT_EQ(d.alpha(), c.alpha) << c.name;
        EXPECT_EQ(d.scale(), c.scale) << c.name;
        EXPECT_EQ(d.group->blocksPointer(), c.blocks) << c.name;
        EXPECT_EQ(d.p->mState, c.state) << c.name;
    }
    // Hide at alpha 0: started and the callback at once, no hidden event.
    Panel h([](JumpInJumpOut& j) { j.startWithoutAnimation = j.hideOnStart = true; });
    bool called = false;
    // The false return says no hide animation was started; the callback still runs, so a caller
    // waiting on it isn't left hanging.
    EXPECT_FALSE(h.p->Hide([&] { called = true; }));
    EXPECT_TRUE(called);
    EXPECT_EQ(h.events, (std::vector<std::string>{"hiding 0"}));
    // Show of a visible panel without hideBeforeShow: only the callback.
    Panel v([](JumpInJumpOut& j) { j.startWithoutAnimation = true; });
    called = false;
    v.p->Show([&] { called = true; });
    // The callback is given a second to arrive, as it need not come within the call to Show.
    v.ui.runTo(1);
    EXPECT_TRUE(called);
    EXPECT_TRUE(v.events.empty());
}

TEST(JumpInJumpOut, DisplayTimeHidesAndButtonGuards) {
    Panel d([](JumpInJumpOut& j) { j.displayTime = 2; });
    d.p->Show();
    d.ui.runTo(3.2);
    // The display time counts from the end of the show, not from its call: 0.5 + 2 = 2.5 for the
    // hide, which ends half a second later at 3.0.
    EXPECT_EQ(d.events, (std::vector<std::string>{"shown 5", "hiding 25", "hidden 30"}));
    Panel b;
    auto& button = b.o.add<qb::Button>();
    // A button on the same object that can't be pressed blocks JumpIn, so not even a start is
    // logged.
    button.setInteractable(false);
    b.p->JumpIn();
    b.ui.runTo(1);
    EXPECT_TRUE(b.events.empty());
}

// Scale alone carries the animation here, and the events must keep the same times as with a group.
TEST(JumpInJumpOut, NoCanvasGroupStillShowsAndHides) {
    Panel d({}, false);
    d.p->Show();
    d.ui.runTo(0.6);
    d.p->Hide();
    d.ui.runTo(1.2);
    EXPECT_NEAR(d.scale(), 0, 1e-4);
    EXPECT_EQ(d.events, (std::vector<std::string>{"shown 5", "hiding 6", "hidden 11"}));
}

TEST(MinMaxHelper, ValueOperations) {
    MinMaxHelper r(2, 4);
    EXPECT_EQ(r.ValueFromPercent(0.5f), 3);
    // 5 lies at (5 - 2) / (4 - 2) = 1.5 of the range; the two flags clamp that to 1, and without
    // them it is returned as it is.
    EXPECT_EQ(r.PercentFromValue(5, true, true), 1);
    EXPECT_EQ(r.PercentFromValue(5, false, false), 1.5f);
    // The argument has to lie wholly within r: 2.5 to 3 does, but 1 to 3 starts below 2.
    EXPECT_TRUE(r.IsInside(MinMaxHelper(2.5f, 3)));
    EXPECT_FALSE(r.IsInside(MinMaxHelper(1, 3)));
    EXPECT_EQ(r.ToString().rfind("min: ", 0), 0u);
    // Dividing by zero leaves the range as it was instead of giving infinities.
    EXPECT_EQ((r / 0).min, 2);
    EXPECT_EQ((r * 2).max, 8);
    EXPECT_EQ(r.Distance(), 2);
}

TEST(ExampleSwitcher, WrapsToTheFirst) {
    rtltest::Ui ui;
    auto& sw = ui.app.createObject("S").add<Brindlewick::ExampleSwitcher>();
    std::vector<qb::SceneObject*> objs;
    for (int i = 0; i < 3; ++i) {
        objs.push_back(&ui.app.createObject("E" + std::to_string(i)));
        sw.examples.emplace_back(*objs.back());
    }
    // Starts at the last of three, so the next index, 3, has to wrap to 0.
    sw.currentExampleIndex = 2;
    sw.NextSample();
    EXPECT_FALSE(objs[2]->activeSelf());
    EXPECT_TRUE(objs[0]->activeSelf());
    EXPECT_EQ(sw.currentExampleIndex, 0);
}

TEST(UIAnimController, PopupPunchAndJumpAfterADisable) {
    rtltest::Ui ui;
    auto& o = qb::createElement(ui.app, "Pop", ui.canvas.object()).object();
    auto& a = o.add<UIAnimController>();
    EXPECT_NEAR(o.transform().localScale.x, 0.35f, 1e-5);
    ui.runTo(0.4);
    EXPECT_NEAR(o.transform().localScale.x, 1, 1e-4);
    a.popupDelay = 1;
    // Switching the object off and on restarts the animation. That happens at 0.4, so with a delay
    // of 1 the popup begins at 1.4: still at scale 0 at 1.3, growing by 1.5.
    o.setActive(false);
    o.setActive(true);
    ui.runTo(1.3);
    EXPECT_EQ(o.transform().localScale.x, 0) << "waits its delay at scale 0";
    ui.runTo(1.5);
    EXPECT_GT(o.transform().localScale.x, 0.3f);
    ui.runTo(2);

    for (auto style : {UIAnimController::AnimationStyle::PunchAnim, UIAnimController::AnimationStyle::JumpAnim}) {
        a.thisAnimStyle = style;
        o.setActive(false);
        // Disabling drops the scale to 0 at once, so the next style starts hidden and not at the
        // full size the last one left.
        EXPECT_EQ(o.transform().localScale.x, 0);
        const auto pos = qb::RectTransform::of(o)->anchoredPosition();
        o.setActive(true);
        // popupDelay is still 1 from above; 2.2 s leaves room for it as well as the animation.
        ui.runTo(ui.app.time() + 2.2);
        EXPECT_NEAR(o.transform().localScale.x, 1, 1e-4) << static_cast<int>(style);
        if (style == UIAnimController::AnimationStyle::JumpAnim) {
            // The jump isn't undone at its end: the element rests 50 units above where it started.
            EXPECT_EQ(qb::RectTransform::of(o)->anchoredPosition(), (qb::Vec2{pos.x, pos.y + 50}));
        }
    }
}

TEST(SubMenuButtonMover, SlidesBothWays) {
    rtltest::Ui ui;
    auto& rt = qb::createElement(ui.app, "Btn", ui.canvas.object());
    auto& m = rt.object().add<SubMenuButtonMover>();
    m.SubMenuHideUIPos = {0, -300};
    m.SubMenuViewUIPos = {0, 120};
    // One frame lets the component start before it is told to slide.
    ui.app.step(0.02);
    m.ShowHideSubMenu(true);
    ui.runTo(0.2);
    // Partway through, the button must not have arrived yet, which tells a slide from a jump
    // straight to the target. At the end it must sit on the target exactly, hence the plain
    // equality.
    EXPECT_NE(rt.anchoredPosition(), m.SubMenuViewUIPos);
    ui.runTo(0.5);
    EXPECT_EQ(rt.anchoredPosition(), m.SubMenuViewUIPos);
    m.ShowHideSubMenu(false);
    ui.runTo(1);
    EXPECT_EQ(rt.anchoredPosition(), m.SubMenuHideUIPos);
}

}  // namespace
