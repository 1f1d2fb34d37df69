#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/anim/Animator.h"

using namespace qb;
using ::testing::ElementsAre;

namespace {

// The robot head: a roll clip chosen by "RotateHead", whose end event stops the animator and
// clears the parameter, as the head's callback does.
struct Head {
    App app;
    Animator* animator = nullptr;
    std::vector<double> ends;   // game times of the end event
    std::vector<double> poses;  // clip times sampled

    Head() {
        animator = &app.createObject("HeadImage").add<Animator>();
        AnimatorClip idle{.name = "Idle", .length = 1.0, .loop = true};
        AnimatorClip roll{.name = "Roll", .length = 1.5, .whenTrue = "RotateHead"};
        roll.sample = [this](double t) { poses.push_back(t); };
        roll.onEnd([this] {
            ends.push_back(app.time());
            animator->setEnabled(false);
            animator->setBool("RotateHead", false);
        });
        animator->addClip(idle);
        animator->addClip(roll);
        app.step(0.1);
    }
    void roll() {
        animator->setEnabled(true);
        animator->setBool("RotateHead", true);
    }
};

}  // namespace

TEST(Animator, TheClipEndEventFiresOnceAtTheClipsLength) {
    Head h;
    EXPECT_EQ(h.animator->currentClipName(), "Idle");
    h.roll();  // at 0.1 s
    EXPECT_EQ(h.animator->currentClipName(), "Roll");
    h.app.run(1.4, 0.1);  // 1.5 s: 1.4 s into the roll
    EXPECT_TRUE(h.ends.empty());
    h.app.step(0.1);  // 1.5 s into the roll
    EXPECT_THAT(h.ends, ElementsAre(::testing::DoubleNear(1.6, 1e-9)));
    EXPECT_FALSE(h.animator->enabled());
    EXPECT_FALSE(h.animator->getBool("RotateHead"));
    h.app.run(3.0, 0.1);
    EXPECT_EQ(h.ends.size(), 1u);

    h.roll();  // a second roll starts from the beginning
    h.app.run(1.5, 0.25);
    EXPECT_EQ(h.ends.size(), 2u);
    EXPECT_NEAR(h.ends[1] - h.ends[0], 4.5, 1e-9);
}

TEST(Animator, AFrameThatOvershootsTheEndFiresTheEventOnceInThatFrame) {
    Head h;
    h.roll();
    h.app.step(1.0);
    EXPECT_TRUE(h.ends.empty());
    h.app.step(1.0);  // 2.0 s into a 1.5 s clip
    EXPECT_EQ(h.ends.size(), 1u);
    EXPECT_DOUBLE_EQ(h.poses.back(), 1.0);  // the end event stopped it: no pose after
}

TEST(Animator, EventsFireInTimeOrderAndLoopingClipsRepeatThem) {
    App app;
    auto& a = app.createObject("a").add<Animator>();
    std::vector<std::string> log;
    AnimatorClip blink{.name = "Blink", .length = 1.0, .loop = true};
    blink.events.push_back({0.5, [&] { log.push_back("half@" + std::to_string(app.frameCount())); }});
    blink.events.push_back({0.2, [&] { log.push_back("fifth@" + std::to_string(app.frameCount())); }});
    a.addClip(blink);
    app.step(0.1);  // the clip began at 0: frame 1 is 0.1 s in
    int ended = 0;
    a.clipEnded().add([&](const std::string&) { ++ended; });
    app.run(2.0, 0.1);
    EXPECT_THAT(log, ElementsAre("fifth@2", "half@5", "fifth@12", "half@15"));
    EXPECT_EQ(ended, 0);  // looping clips do not end
}

TEST(Animator, ANonLoopingClipHoldsItsEndAndRaisesClipEndedOnce) {
    App app;
    auto& a = app.createObject("a").add<Animator>();
    a.addClip({.name = "Pop", .length = 0.3, .whenTrue = "Go"});
    std::vector<std::string> ended;
    a.clipEnded().add([&](const std::string& n) { ended.push_back(n); });
    a.setBool("Go", true);
    app.run(1.0, 0.1);
    EXPECT_THAT(ended, ElementsAre("Pop"));
    EXPECT_DOUBLE_EQ(a.clipTime(), 0.3);
    a.setBool("Go", false);  // nothing else to play
    EXPECT_EQ(a.currentClip(), nullptr);
    a.setBool("Go", true);  // chosen again: from the beginning
    app.run(0.3, 0.1);
    EXPECT_THAT(ended, ElementsAre("Pop", "Pop"));
}

TEST(Animator, ADisabledAnimatorFiresNothingAndKeepsItsParameters) {
    App app;
    auto& a = app.createObject("a").add<Animator>();
    int ends = 0;
    AnimatorClip roll{.name = "Roll", .length = 0.5, .whenTrue = "RotateHead"};
    roll.onEnd([&] { ++ends; });
    a.addClip(roll);
    a.setEnabled(false);
    a.setBool("RotateHead", true);
    app.run(1.0, 0.1);
    EXPECT_EQ(ends, 0);
    a.setEnabled(true);  // starts the chosen clip from 0
    app.run(0.4, 0.1);
    EXPECT_EQ(ends, 0);
    app.step(0.1);
    EXPECT_EQ(ends, 1);
}
