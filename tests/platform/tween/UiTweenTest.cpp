/*
 * Runs the tweens that act on UI components, such as anchored position, alpha, colour and fill,
 * against a small panel with a label under it. A table pairs a starter with a check of the end
 * value, and one parameterised test takes each pair through its duration; the tests after it cover
 * the default ease, restarting loops, and what happens to tweens when a component is destroyed or
 * an object's tweens are killed.
 */
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "platform/tween/UiTweens.h"
#include "platform/ui/Label.h"
#include "tests/platform/tween/TweenTestUtil.h"

using namespace qb;
using qb::test::frames;
using qb::test::near;

namespace {

// A panel with a group and an image, and a label under it.
struct Ui {
    // Must come first: the members below are references to things this App creates, and members
    // are initialised in the order they are declared.
    App app{AppOptions{.seed = 9}};
    SceneObject& panel = app.createObject("panel");
    RectTransform& rect = panel.add<RectTransform>();
    CanvasGroup& group = panel.add<CanvasGroup>();
    Image& image = panel.add<Image>();
    SceneObject& text = app.createObject("text", &panel);
    Label& label = text.add<Label>();
    Ui() {
        rect.setAnchoredPosition({100, -40});
        image.setType(ImageType::Filled);
        image.setFillAmount(0);
    }
};

// A start has to return a tween of 0.5 s, because the test expects it to be running after four
// frames of 0.1 s and done after the fifth.
struct UiCase {
    std::string name;
    std::function<TweenHandle(Ui&)> start;  // 0.5 s
    std::function<bool(Ui&)> atEnd;
};

// GoogleTest finds this by its name and prints the case's name rather than the raw bytes of the
// struct.
void PrintTo(const UiCase& c, std::ostream* os) { *os << c.name; }

class EveryUiKind : public ::testing::TestWithParam<UiCase> {};

const Color kPink{0.97f, 0.78f, 0.78f, 1};

}  // namespace

TEST_P(EveryUiKind, ReachesItsEndValueAtItsDurationAndCompletesOnce) {
    Ui ui;
    int completions = 0;
    TweenHandle h = GetParam().start(ui).onComplete([&] { ++completions; });
    frames(ui.app, 4);
    EXPECT_EQ(completions, 0);
    frames(ui.app, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(GetParam().atEnd(ui));
    frames(ui.app, 5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(GetParam().atEnd(ui));
}

INSTANTIATE_TEST_SUITE_P(
    Ui, EveryUiKind,
    ::testing::Values(
        UiCase{"anchorPosTo", [](Ui& u) { return tween::anchorPosTo(u.rect, {0, 219}, 0.5f); },
               [](Ui& u) { return u.rect.anchoredPosition() == Vec2{0, 219}; }},
        UiCase{"jumpAnchored", [](Ui& u) { return tween::jumpAnchored(u.rect, {100, 10}, 50, 3, 0.5f, true); },
               [](Ui& u) { return u.rect.anchoredPosition() == Vec2{100, 10}; }},
        UiCase{"shakeAnchorPos", [](Ui& u) { return tween::shakeAnchorPos(u.rect, 0.5f, 10.0f, 10, 0, true, false); },
               [](Ui& u) { return u.rect.anchoredPosition() == Vec2{100, -40}; }},
        UiCase{"shakePositionOfAnElement",
               [](Ui& u) { return tween::shakePosition(u.panel, 0.5f, 10.0f, 10, 90, true, false); },
               [](Ui& u) { return near(u.rect.anchoredPosition(), {100, -40}); }},
        UiCase{"jumpLocalOfAnElement",
               [](Ui& u) {
                   // The end is given in local space, relative to where the panel stands now; 50
                   // higher there is 50 higher in anchored terms, from -40 to 10.
                   Vec3 p = u.rect.localPosition();
                   return tween::jumpLocal(u.panel, p + Vec3{0, 50, 0}, 50, 3, 0.5f, true);
               },
               [](Ui& u) { return near(u.rect.anchoredPosition(), {100, 10}); }},
        UiCase{"punchScaleOfAnElement", [](Ui& u) { return tween::punchScale(u.panel, {0.5f, 0.5f, 0.5f}, 0.5f, 10, 1); },
               [](Ui& u) { return u.rect.localScale() == Vec3{1, 1, 1}; }},
        UiCase{"fadeGroup", [](Ui& u) { return tween::fade(u.group, 0, 0.5f); },
               [](Ui& u) { return u.group.alpha() == 0; }},
        UiCase{"fadeImage", [](Ui& u) { return tween::fade(u.image, 0.25f, 0.5f); },
               [](Ui& u) { return u.image.color() == Color{1, 1, 1, 0.25f}; }},
        UiCase{"fadeLabel", [](Ui& u) { return tween::fade(u.label, 0, 0.5f); },
               [](Ui& u) { return u.label.color() == Color{1, 1, 1, 0}; }},
        UiCase{"fillTo", [](Ui& u) { return tween::fillTo(u.image, 1, 0.5f); },
               [](Ui& u) { return u.image.fillAmount() == 1; }},
        UiCase{"colorImage", [](Ui& u) { return tween::colorTo(u.image, kPink, 0.5f); },
               [](Ui& u) { return u.image.color() == kPink; }},
        UiCase{"colorLabel", [](Ui& u) { return tween::colorTo(u.label, kPink, 0.5f); },
               [](Ui& u) { return u.label.color() == kPink; }}),
    [](const auto& info) { return info.param.name; });

TEST(UiTweens, TheWindowFillWithTheDefaultEase) {
    Ui ui;
    tween::fillTo(ui.image, 1, 6.0f);
    // Out-quad at half time gives 1 - 0.5 x 0.5 = 0.75 of the way from 0 to 1.
    frames(ui.app, 30);  // half the window
    EXPECT_TRUE(near(ui.image.fillAmount(), 0.75f));
}

TEST(UiTweens, TheChatButtonPulseRestartsFiveTimesThenRests) {
    Ui ui;
    int done = 0;
    tween::scaleTo(ui.panel, 1.1f, 0.2f).setLoops(5, LoopType::Restart).onComplete([&] {
        // A Restart loop ends at its end value, 1.1, so the completion has to put the scale back
        // itself.
        ui.rect.setLocalScale({1, 1, 1});
        ++done;
    });
    tween::colorTo(ui.image, kPink, 0.2f).setLoops(5, LoopType::Restart).onComplete([&] {
        ui.image.setColor(Color::white());
    });
    frames(ui.app, 3);  // 0.3 s: halfway through the second run, which began again at 1
    // Halfway through a run the default out-quad ease stands at 0.75, and 1 + 0.1 x 0.75 = 1.075.
    EXPECT_TRUE(near(ui.rect.localScale().x, 1.075f));
    // Ten frames in all make the full second that five runs of 0.2 s take.
    frames(ui.app, 7);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ui.rect.localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(ui.image.color(), Color::white());
}

TEST(UiTweens, ATweenWhoseComponentIsDestroyedStopsHarmlessly) {
    Ui ui;
    int done = 0;
    tween::colorTo(ui.image, kPink, 0.5f).onComplete([&] { ++done; });
    tween::fade(ui.group, 0, 0.5f).onComplete([&] { done += 10; });
    frames(ui.app, 2);
    ui.app.destroy(ui.image);  // the image alone; the group's tween goes on
    frames(ui.app, 5);
    EXPECT_EQ(done, 10);
    // Nothing is left by now: the image's tween went with the image, and the group's ended at 0.5
    // s.
    EXPECT_EQ(tween::killTweensOf(ui.panel), 0u);
}

TEST(UiTweens, KillingAnObjectsTweensTakesItsComponentsTweensToo) {
    Ui ui;
    int done = 0;
    tween::fade(ui.group, 0, 0.5f).onComplete([&] { ++done; });
    tween::anchorPosTo(ui.rect, {0, 0}, 0.5f).onComplete([&] { ++done; });
    // The label sits on a child of the panel, and killing the panel's tweens does not reach down
    // to children.
    tween::fade(ui.label, 0, 0.5f).onComplete([&] { done += 10; });  // another object
    frames(ui.app, 1);
    EXPECT_EQ(tween::killTweensOf(ui.panel), 2u);
    frames(ui.app, 5);
    EXPECT_EQ(done, 10);
}
