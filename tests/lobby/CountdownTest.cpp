// The wait countdown on one device: its frames, its one finish, stopping and restarting.
#include <gtest/gtest.h>

#include "lobby/Timer.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Label.h"

namespace {

// The finish handler is added to timerFinished on the Timer type and captures this, so a fixture
// has to stay at one address while its app runs.
struct Fixture {
    qb::App app{qb::AppOptions{.name = "countdown"}};
    Timer* timer = nullptr;
    qb::Label* label = nullptr;
    int finishes = 0;
    Fixture() {
        qb::App::Scope scope(app);
        auto& o = app.createObject("ClientManager");
        label = &app.createObject("TimerText", &o).add<qb::Label>();
        timer = &o.add<Timer>();
        timer->timerText = label;
        Timer::timerFinished.add([this] { ++finishes; });
        // This frame lasts 0.1 s, and a countdown started after it takes that length off at once:
        // start(3) begins at 2.9.
        app.step(0.1);
    }
    void start(int s) { app.callInto([&] { timer->StartTimer(s); }); }
};

TEST(Countdown, ZeroSecondsFinishesOnItsSecondFrameOnce) {
    Fixture f;
    f.start(0);
    EXPECT_EQ(f.finishes, 0);
    // Already -0.1 after the start, yet the finish is only raised on the next frame, which also
    // sets the time to 1.
    EXPECT_LT(f.timer->remaingTime, 0);
    f.app.step(0.1);
    EXPECT_EQ(f.finishes, 1);
    EXPECT_FLOAT_EQ(f.timer->remaingTime, 1);
    for (int i = 0; i < 10; ++i) f.app.step(0.1);
    EXPECT_EQ(f.finishes, 1);
}

TEST(Countdown, ShowsWholeSecondsLeftAndFinishesAfterTheTimeHasRunOut) {
    Fixture f;
    f.start(3);
    std::vector<std::string> shown{f.label->text()};
    while (f.finishes == 0 && f.app.time() < 10) {
        f.app.step(0.5);
        if (shown.back() != f.label->text()) shown.push_back(f.label->text());
    }
    // Started in a 0.1 s frame: 2.9, then every half second; the finish comes a frame after 0 or less.
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "1", "0"}));
    EXPECT_EQ(f.finishes, 1);
    // Seven half-second steps: 2.4, 1.9, 1.4, 0.9, 0.4, -0.1, then the frame that raises the
    // finish.
    EXPECT_NEAR(f.app.time(), 0.1 + 3.5, 1e-9);
}

TEST(Countdown, StopKeepsTheTimeLeftAndTwoRunningCountdownsFinishOnce) {
    Fixture f;
    f.start(10);
    for (int i = 0; i < 4; ++i) f.app.step(0.5);
    f.app.callInto([&] { f.timer->StopTimer(); });
    // 9.9 less four half seconds, so about 7.9.
    const float left = f.timer->remaingTime;
    const std::string text = f.label->text();
    for (int i = 0; i < 10; ++i) f.app.step(0.5);
    EXPECT_FLOAT_EQ(f.timer->remaingTime, left);
    EXPECT_EQ(f.label->text(), text);
    EXPECT_EQ(f.finishes, 0);

    f.start(5);
    f.app.step(0.5);
    f.start(2);  // a join restarts it beside the running one
    while (f.app.time() < 12) f.app.step(0.5);
    // The loop runs on for a while after the finish, so a second one from the other countdown
    // would be counted.
    EXPECT_EQ(f.finishes, 1);
}

}  // namespace
