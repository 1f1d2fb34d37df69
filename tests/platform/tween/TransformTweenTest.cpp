#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tween/Tweens.h"
#include "tests/platform/tween/TweenTestUtil.h"

using namespace qb;
using qb::test::frames;
using qb::test::near;
using qb::test::sameRotation;

namespace {

struct KindCase {
    std::string name;
    std::function<TweenHandle(SceneObject&)> start;  // 0.5 s
    std::function<bool(SceneObject&)> atEnd;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class EveryKind : public ::testing::TestWithParam<KindCase> {};

const Vec3 kPos{10, 20, 0};
const Vec3 kScale{1, 1, 1};

SceneObject& placed(App& app) {
    auto& parent = app.createObject("parent");
    parent.transform().localRotation = Quat::fromEuler({0, 0, 90});
    auto& o = app.createObject("o", &parent);
    o.transform().localPosition = kPos;
    o.transform().localScale = kScale;
    o.transform().localRotation = Quat::fromEuler({0, 0, 350});
    return o;
}

}  // namespace

TEST_P(EveryKind, ReachesItsEndValueAtItsDurationAndCompletesOnce) {
    App app({.seed = 3});
    auto& o = placed(app);
    int completions = 0;
    TweenHandle h = GetParam().start(o);
    h.onComplete([&] { ++completions; });
    frames(app, 4);  // 0.4 s
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(h.isActive());
    frames(app, 1);  // 0.5 s
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(h.state(), TweenState::Completed);
    EXPECT_TRUE(GetParam().atEnd(o)) << "pos " << o.transform().localPosition.x << "," << o.transform().localPosition.y
                                     << " scale " << o.transform().localScale.x;
    frames(app, 5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(GetParam().atEnd(o));
    EXPECT_EQ(app.service<TweenManager>().activeCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Transform, EveryKind,
    ::testing::Values(
        KindCase{"scaleTo", [](SceneObject& o) { return tween::scaleTo(o, {1.4f, 1.4f, 1}, 0.5f); },
                 [](SceneObject& o) { return o.transform().localScale == Vec3{1.4f, 1.4f, 1}; }},
        KindCase{"punchScale",
                 [](SceneObject& o) { return tween::punchScale(o, {0.1f, 0.1f, 0.1f}, 0.5f, 0, 0.25f); },
                 [](SceneObject& o) { return o.transform().localScale == kScale; }},
        KindCase{"shakeScale", [](SceneObject& o) { return tween::shakeScale(o, 0.5f, 0.1f, 10, 90, true); },
                 [](SceneObject& o) { return o.transform().localScale == kScale; }},
        KindCase{"shakePosition",
                 [](SceneObject& o) { return tween::shakePosition(o, 0.5f, 10.0f, 10, 0, true, false); },
                 [](SceneObject& o) { return o.transform().localPosition == kPos; }},
        KindCase{"rotateTo", [](SceneObject& o) { return tween::rotateTo(o, Vec3{0, 0, 10}, 0.5f); },
                 [](SceneObject& o) {
                     return sameRotation(o.transform().localRotation, Quat::fromEuler({0, 0, 10}));
                 }},
        KindCase{"rotateWorldTo", [](SceneObject& o) { return tween::rotateWorldTo(o, Vec3{0, 0, 45}, 0.5f); },
                 [](SceneObject& o) {
                     return sameRotation(o.rotation(), Quat::fromEuler({0, 0, 45})) &&
                            sameRotation(o.transform().localRotation, Quat::fromEuler({0, 0, -45}));
                 }},
        KindCase{"jumpLocal",
                 [](SceneObject& o) { return tween::jumpLocal(o, kPos + Vec3{0, 50, 0}, 50, 3, 0.5f, true); },
                 [](SceneObject& o) { return o.transform().localPosition == kPos + Vec3{0, 50, 0}; }}),
    [](const auto& info) { return info.param.name; });

// The shapes between the ends, with the linear ease so that the expected values are plain.
TEST(TweenShapes, PunchSwingsOutToThePunchAndBack) {
    App app;
    auto& o = app.createObject("o");
    tween::punchScale(o, {0.1f, 0.1f, 0.1f}, 1.0f, 0, 0.25f).setEase(Ease::Linear);
    frames(app, 5);
    EXPECT_TRUE(near(o.transform().localScale, {1.1f, 1.1f, 1.1f}));  // one half-swing: its top at half time
    // Vibrato 2 over 1.2 s: three half-swings of 0.4 s, out by 0.3, back by 0.3 x 2/3 x elasticity
    // 0.5 = 0.1, out again by 0.3 x 1/3 = 0.1; each at its top in its middle.
    auto& p = app.createObject("p");
    tween::punchScale(p, {0.3f, 0, 0}, 1.2f, 2, 0.5f).setEase(Ease::Linear);
    const std::vector<float> want = {1.3f, 1.0f, 0.9f, 1.0f, 1.1f, 1.0f};  // at 0.2, 0.4 ... 1.2 s
    for (std::size_t i = 0; i < want.size(); ++i) {
        frames(app, 2);
        EXPECT_TRUE(near(p.transform().localScale.x, want[i], 1e-3f)) << i << ": " << p.transform().localScale.x;
    }
}

TEST(TweenShapes, ShakeStaysWithinItsStrengthAndRandomnessZeroGoesBackAndForth) {
    App app({.seed = 11});
    auto& o = app.createObject("o");
    tween::shakePosition(o, 1.0f, 10.0f, 10, 0, false, false).setEase(Ease::Linear);
    std::vector<Vec3> seen;
    for (int i = 0; i < 9; ++i) {
        app.step(0.1);  // at the shake's points: 10 points over 1 s
        seen.push_back(o.transform().localPosition);
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(near(seen[i].length(), 10, 1e-3f)) << i;  // no fade-out: full strength
        EXPECT_EQ(seen[i].z, 0);                             // a single strength shakes x and y
        if (i > 0) {
            EXPECT_TRUE(near(seen[i], seen[i - 1] * -1, 1e-3f)) << i;  // straight back
        }
    }
}

TEST(TweenShapes, AFadingShakeShrinks) {
    App app({.seed = 5});
    auto& o = app.createObject("o");
    tween::shakePosition(o, 1.0f, 10.0f, 10, 90, false, true).setEase(Ease::Linear);
    // Ten points over 1 s, each a tenth of the strength shorter than the one before.
    const float want[] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int k = 0; k < 9; ++k) {
        app.step(0.1);
        EXPECT_TRUE(near(o.transform().localPosition.length(), want[k], 1e-3f)) << k;
    }
}

TEST(TweenShapes, JumpHopsToItsPowerAndSnapsToWholeUnits) {
    App app;
    auto& o = app.createObject("o");
    tween::jumpLocal(o, {0, 60, 0}, 50, 3, 2.0f, true).setEase(Ease::Linear);
    std::vector<float> ys;
    for (int i = 0; i < 60; ++i) {
        app.step(1.0 / 30);
        Vec3 p = o.transform().localPosition;
        EXPECT_EQ(p.y, std::round(p.y));
        ys.push_back(p.y);
    }
    // Three hops of 2/3 s on the way from 0 up to 60: the top of a hop is 50 above the way.
    EXPECT_EQ(ys[9], 60);   // 1/3 s, the top of the first hop: 10 + 50
    EXPECT_EQ(ys[19], 20);  // 2/3 s, between hops: on the way
    EXPECT_EQ(ys[29], 80);  // 1 s, the top of the second: 30 + 50
    EXPECT_EQ(ys.back(), 60);
}

TEST(TweenShapes, RotationTakesTheShortestWay) {
    App app;
    auto& o = app.createObject("o");
    o.transform().localRotation = Quat::fromEuler({0, 0, 350});
    tween::rotateTo(o, Vec3{0, 0, 30}, 1.0f).setEase(Ease::Linear);
    frames(app, 5);
    EXPECT_TRUE(sameRotation(o.transform().localRotation, Quat::fromEuler({0, 0, 10})));  // through 0, not 180
}

TEST(TweenEase, TweensWithoutTheirOwnEaseUseTheDefault) {
    App app;
    auto& a = app.createObject("a");
    auto& b = app.createObject("b");
    a.transform().localScale = {0, 0, 0};
    b.transform().localScale = {0, 0, 0};
    EXPECT_EQ(app.service<TweenManager>().defaultEase(), Ease::OutQuad);
    tween::scaleTo(a, 1.0f, 1.0f);
    tween::scaleTo(b, 1.0f, 1.0f).setEase(Ease::Linear);
    frames(app, 5);
    EXPECT_TRUE(near(a.transform().localScale.x, 0.75f));  // out-quad at half time
    EXPECT_TRUE(near(b.transform().localScale.x, 0.5f));

    app.service<TweenManager>().setDefaultEase(Ease::InQuad);
    auto& c = app.createObject("c");
    c.transform().localScale = {0, 0, 0};
    tween::scaleTo(c, 1.0f, 1.0f);
    tween::init(app);  // back to the defaults: for tweens started from now on
    EXPECT_EQ(app.service<TweenManager>().defaultEase(), Ease::OutQuad);
    frames(app, 5);
    EXPECT_TRUE(near(c.transform().localScale.x, 0.25f));
}

struct LoopCase {
    LoopType type;
    int loops;
    double at;      // seconds, a 1 s linear tween of x from 1 to 2
    float x;        // expected
    bool complete;  // completed by then
};

class Loops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(Loops, LandWhereTheyShould) {
    const auto& c = GetParam();
    App app;
    auto& o = app.createObject("o");
    int completions = 0;
    tween::scaleTo(o, {2, 1, 1}, 1.0f)
        .setEase(Ease::Linear)
        .setLoops(c.loops, c.type)
        .onComplete([&] { ++completions; });
    const int n = static_cast<int>(std::lround(c.at / 0.05));
    frames(app, n, 0.05);
    EXPECT_TRUE(near(o.transform().localScale.x, c.x)) << o.transform().localScale.x;
    EXPECT_EQ(completions, c.complete ? 1 : 0);
    frames(app, 100, 0.05);
    EXPECT_EQ(completions, c.loops > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tween, Loops,
                         ::testing::Values(LoopCase{LoopType::Restart, 3, 1.25, 1.25f, false},
                                           LoopCase{LoopType::Restart, 3, 2.95, 1.95f, false},
                                           LoopCase{LoopType::Restart, 3, 3.0, 2.0f, true},
                                           LoopCase{LoopType::Restart, 5, 5.0, 2.0f, true},
                                           LoopCase{LoopType::Yoyo, 3, 1.25, 1.75f, false},
                                           LoopCase{LoopType::Yoyo, 3, 3.0, 2.0f, true},
                                           LoopCase{LoopType::Yoyo, 2, 2.0, 1.0f, true},
                                           LoopCase{LoopType::Yoyo, -1, 7.25, 1.75f, false}));

TEST(TweenOrder, OfTwoTweensOnTheSameValueTheOneStartedLaterWinsTheLastFrame) {
    // Both end at 0.5 s; each writes an absolute value, in the order they were started.
    auto finalScale = [](bool shakeFirst) {
        App app({.seed = 1});
        auto& o = app.createObject("o");
        o.transform().localScale = {0, 0, 0};
        if (shakeFirst) tween::shakeScale(o, 0.5f, 0.1f, 10, 90, true);
        tween::scaleTo(o, 1.0f, 0.5f).setEase(Ease::Linear);
        if (!shakeFirst) tween::shakeScale(o, 0.5f, 0.1f, 10, 90, true);
        frames(app, 5);
        EXPECT_EQ(app.service<TweenManager>().activeCount(), 0u);
        return o.transform().localScale;
    };
    EXPECT_EQ(finalScale(true), (Vec3{1, 1, 1}));
    // The other way round the shake, which took its start from the scale's first frame, ends
    // last and puts that start back.
    EXPECT_TRUE(near(finalScale(false), Vec3{0.2f, 0.2f, 0.2f}));
}

TEST(TweenOrder, ATweenStartedDuringThePassBeginsWithTheNext) {
    App app;
    auto& o = app.createObject("o");
    std::vector<float> xs;
    // The score pop: up, then (in the completion) back to 1 and a second tween from there.
    tween::scaleTo(o, {1.4f, 1.4f, 1}, 0.4f).setEase(Ease::Linear).onComplete([&] {
        o.transform().localScale = {1, 1, 1};
        tween::scaleTo(o, {2, 2, 1}, 0.5f).setEase(Ease::Linear);
    });
    for (int i = 0; i < 9; ++i) {
        app.step(0.1);
        xs.push_back(o.transform().localScale.x);
    }
    EXPECT_TRUE(near(xs[3], 1.0f));  // 0.4 s: the first ended; the second has not written yet
    EXPECT_TRUE(near(xs[4], 1.2f));  // 0.5 s: 0.1 s into the second
    EXPECT_TRUE(near(xs[8], 2.0f));  // 0.9 s: the second ends at its duration
}

TEST(TweenOrder, ADelayedTweenTakesItsStartValueWhenItBegins) {
    App app;
    auto& o = app.createObject("o");
    int completions = 0;
    tween::scaleTo(o, 2.0f, 0.2f).setEase(Ease::Linear).setDelay(0.3).onComplete([&] { ++completions; });
    frames(app, 2);
    EXPECT_EQ(o.transform().localScale.x, 1.0f);
    o.transform().localScale = {0, 0, 0};  // set before the tween begins: its start value
    frames(app, 2);                          // 0.4 s: 0.1 s in
    EXPECT_TRUE(near(o.transform().localScale.x, 1.0f));
    frames(app, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(o.transform().localScale.x, 2.0f);
}

TEST(TweenShake, ASeededGeneratorRepeatsExactly) {
    auto run = [](std::uint64_t seed) {
        App app({.seed = seed});
        auto& o = app.createObject("o");
        auto& s = app.createObject("s");
        tween::shakePosition(o, 1.0f, Vec3{10, 10, 10}, 10, 90, false, true);
        tween::shakeScale(s, 1.0f, 0.5f, 20, 45, false);
        std::vector<float> trace;
        for (int i = 0; i < 25; ++i) {
            app.step(0.04);
            for (float v : {o.transform().localPosition.x, o.transform().localPosition.y,
                            o.transform().localPosition.z, s.transform().localScale.x, s.transform().localScale.y})
                trace.push_back(v);
        }
        return trace;
    };
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}
