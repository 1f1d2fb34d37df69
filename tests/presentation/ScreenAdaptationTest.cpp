// Screen adaptation against the App's settable screen (width, height, orientation): the window
// writes it in play, tests and the demo set it.
#include <gtest/gtest.h>

#include "platform/ui/Camera.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Input.h"
#include "presentation/CheckWebGLQuizUI.h"
#include "presentation/LeaderboardScreenAdj.h"
#include "presentation/ScreenAdjuster.h"
#include "presentation/SelectCharacterScreenElmntsAdj.h"
#include "presentation/WebGLScreenFix.h"
#include "tests/presentation/PresentationFixture.h"

namespace {

// A square screen counts as portrait, because landscape needs a width strictly greater than the
// height. The fields are only written and nothing is notified, so components that watch the screen
// see the change at the next step.
void setScreen(qb::App& app, int w, int h) {
    app.screen().width = w;
    app.screen().height = h;
    app.screen().orientation = w > h ? qb::Orientation::LandscapeLeft : qb::Orientation::Portrait;
}

TEST(ScreenFactor, HeldBetweenTheReferences) {
    struct Case {
        const char* name;
        float r, want;
    };
    // Ratios are width over height, so S, about 0.4737, is the tall reference and B the wide one.
    // The factor runs in a straight line from 0 at B to 1 at S. A ratio of 0.45 lies 0.15 below B
    // on a span of about 0.1263, which would give 1.1875, and is held at 1.
    const float S = 9.0f / 19, B = 0.6f;
    const Case cases[] = {
        {"at the widest reference", B, 0},
        {"at the tallest reference", S, 1},
        {"half way", (S + B) / 2, 0.5f},
        {"squatter than the widest (3:4, unclamped 1.1875) stays at the widest", 0.75f, 0},
        {"taller than the tallest stays at the tallest", 0.45f, 1},
    };
    for (const auto& c : cases) EXPECT_NEAR(ScreenFactor::Of(c.r, S, B), c.want, 1e-5) << c.name;
}

TEST(ScreenAdjuster, ScaleAndHeightFollowTheScreenEveryFrame) {
    rtltest::Ui ui;
    // The x of 7 is there to show that only the height is adjusted.
    auto& a = qb::createElement(ui.app, "A", ui.canvas.object(), {7, 0});
    auto& b = qb::createElement(ui.app, "B", ui.canvas.object());
    auto& adj = ui.app.createObject("Adjust").add<ScreenAdjuster>();
    // The lists are matched by index: entry 0 of each belongs to A and entry 1 to B.
    adj.ObjToAdjustList = {a, b};
    adj.maxStatsScaleList = {1, 1};
    adj.minStatsScaleList = {1.5f, 1.5f};
    adj.maxStatsPosYList = {100};  // one short: B keeps its place
    adj.minStatsPosYList = {300, 300};
    auto& log = ui.app.captureLog();
    struct Case {
        int w, h;
        float scale, y;
    };
    // 1080 by 1800 is 0.6 and takes the "max" values, 1080 by 2280 is 9/19 and takes the "min"
    // ones, and 1536 by 2048 is 0.75 and stays at the "max" ones. Going from tall back to wide
    // shows that the values are worked out anew each frame and do not build on the last ones.
    for (const Case c : {Case{1080, 1800, 1, 100}, Case{1080, 2280, 1.5f, 300}, Case{1536, 2048, 1, 100}}) {
        setScreen(ui.app, c.w, c.h);
        ui.app.step(0.02);
        EXPECT_NEAR(a.localScale().x, c.scale, 1e-4) << c.w << "x" << c.h;
        // The scale is written with a z of zero, which does no harm to flat elements.
        EXPECT_EQ(a.localScale().z, 0);
        EXPECT_NEAR(a.anchoredPosition().y, c.y, 1e-3) << c.w << "x" << c.h;
        EXPECT_EQ(a.anchoredPosition().x, 7);
        // B has both scale values but lacks one height, and is left out altogether: its scale
        // stays 1 even on the tall screen, where A gets 1.5.
        EXPECT_EQ(b.localScale().x, 1);
        EXPECT_EQ(b.anchoredPosition().y, 0);
    }
    // Three frames ran with the short list, but the message may appear only once, or it would fill
    // the log at frame rate.
    EXPECT_EQ(log.count("values for only 1"), 1u);
}

TEST(SelectCharacterScreen, TallPhoneAndFourThreeOnce) {
    struct Case {
        int w, h;
        float rounds, header, headerScale, fight, points, popup;
    };
    for (const Case c : {Case{1080, 2280, -278, -660, 1, 256, -396, 0}, Case{1536, 2048, -695, -865, 0.68f, 679, -204, 194}}) {
        rtltest::Ui ui;
        setScreen(ui.app, c.w, c.h);
        auto& host = ui.app.createObject("Adj");
        // The object is off while the component is added and its fields are filled, because the
        // adjustment happens on activation and would otherwise find the references unset.
        host.setActive(false);
        auto& adj = host.add<SelectCharacterScreenElmntsAdj>();
        std::vector<qb::RectTransform*> e;
        // The order of the names fixes the indices used below, from 0 for the rounds image to 7
        // for the popup.
        for (const char* n : {"rounds", "header", "fight", "type", "grid", "points", "explain", "popup"})
            e.push_back(&qb::createElement(ui.app, n, ui.canvas.object()));
        adj.numOfRoundsImgT = *e[0];
        adj.headerTxtT = *e[1];
        adj.fightButtonT = *e[2];
        adj.selectedTypeT = *e[3];
        adj.gridT = *e[4];
        adj.pointsT = *e[5];
        adj.pointsCalcExplanBtnT = *e[6];
        adj.pointsCalcPopupT = *e[7];
        // The positions are checked right after this call, so the adjustment may not wait for a
        // frame.
        host.setActive(true);
        EXPECT_NEAR(e[0]->anchoredPosition().y, c.rounds, 1e-2);
        EXPECT_NEAR(e[1]->anchoredPosition().y, c.header, 1e-2);
        EXPECT_NEAR(e[1]->localScale().x, c.headerScale, 1e-4);
        EXPECT_NEAR(e[2]->anchoredPosition().y, c.fight, 1e-2);
        EXPECT_NEAR(e[5]->anchoredPosition().y, c.points, 1e-2);
        // The explanation button has to share the height of the points text.
        EXPECT_NEAR(e[6]->anchoredPosition().y, c.points, 1e-2);
        EXPECT_NEAR(e[7]->anchoredPosition().y, c.popup, 1e-2);
        // A height that the component never sets itself: if switching the object off and on
        // adjusted again, the 5 would be lost.
        e[0]->setAnchoredPosition({0, 5});
        host.setActive(false);
        host.setActive(true);
        EXPECT_EQ(e[0]->anchoredPosition().y, 5) << "adjusted once";
    }
}

struct QuizView {
    rtltest::Ui ui;
    qb::RectTransform& box = qb::createElement(ui.app, "Question", ui.canvas.object());
    qb::GridLayout& answers = qb::createElement(ui.app, "Answers", ui.canvas.object()).object().add<qb::GridLayout>();
    qb::GridLayout& progress = qb::createElement(ui.app, "Progress", ui.canvas.object()).object().add<qb::GridLayout>();
    CheckWebGLQuizUI* check = nullptr;
    QuizView() {
        // One grid cell with the two children, an image and a counter label, that the progress
        // grid's settings apply to.
        auto& cell = qb::createElement(ui.app, "Cell", progress.object()).object();
        qb::createElement(ui.app, "characterImg", cell);
        ui.label("questCounterTxt", &cell);
        check = &ui.app.createObject("Check").add<CheckWebGLQuizUI>();
        check->questionTextBoxHolder = box;
        check->answersGridHolder = answers;
        check->characterProgressGridHolder = progress;
        WebGLQuizScreenUIData portrait;
        portrait.orientationType = webGLScreenOrientationTypes::Portrait;
        portrait.questionTxtboxRect = {0, 300, 900, 400};
        portrait.answersGridDetails.gridConstraintCount = 1;
        portrait.characterProgressGridDetails.charVisitCountTxtFontSize = 30;
        // Landscape starts as a copy of portrait, so fields not replaced below are equal in both
        // records.
        WebGLQuizScreenUIData landscape = portrait;
        landscape.orientationType = webGLScreenOrientationTypes::Landscape;
        landscape.questionTxtboxRect = {-400, 0, 800, 300};
        landscape.answersGridDetails.gridConstraintCount = 2;
        landscape.characterProgressGridDetails.charVisitCountTxtFontSize = 20;
        // Portrait has to come first, since the test of the missing record cuts the list to its
        // first entry.
        check->quizScreenSetting = {portrait, landscape};
    }
};

TEST(CheckWebGLQuizUI, TurningAppliesEachRecordOnceAndKeysHoldOneFrame) {
    QuizView v;
    auto& log = v.ui.app.captureLog();
    setScreen(v.ui.app, 1080, 1920);
    v.ui.app.step(0.02);
    EXPECT_EQ(v.check->currentWebGLQuizOrientation, webGLScreenOrientationTypes::Portrait);
    EXPECT_EQ(v.answers.constraintCount(), 1);
    EXPECT_EQ(v.box.sizeDelta(), (qb::Vec2{900, 400}));
    setScreen(v.ui.app, 1920, 1080);
    v.ui.app.step(0.02);
    // A second frame in the same orientation, which must not apply the record again; the log count
    // below would show it.
    v.ui.app.step(0.02);
    EXPECT_EQ(v.check->currentWebGLQuizOrientation, webGLScreenOrientationTypes::Landscape);
    EXPECT_EQ(v.answers.constraintCount(), 2);
    // The same number means columns for the answers but rows for the progress cells.
    EXPECT_EQ(v.answers.constraint(), qb::GridConstraint::FixedColumnCount);
    EXPECT_EQ(v.progress.constraint(), qb::GridConstraint::FixedRowCount);
    EXPECT_EQ(v.box.anchoredPosition(), (qb::Vec2{-400, 0}));
    setScreen(v.ui.app, 1080, 1920);
    v.ui.app.step(0.02);
    // Counted before the key is pressed, because the switches caused by the key would add to the
    // number.
    EXPECT_EQ(log.count("New Orientation Set for : "), 3u) << "portrait, landscape, portrait: once each";
    // The screen is still portrait here. The key wins for the frame in which it is pressed, and
    // the frame after it goes back to what the screen says.
    v.ui.app.service<qb::Input>().tapKey(qb::Key::L);
    v.ui.app.step(0.02);
    EXPECT_EQ(v.check->currentWebGLQuizOrientation, webGLScreenOrientationTypes::Landscape);
    v.ui.app.step(0.02);
    EXPECT_EQ(v.check->currentWebGLQuizOrientation, webGLScreenOrientationTypes::Portrait);
}

TEST(CheckWebGLQuizUI, MissingRecordOrCellChildIsLogged) {
    QuizView v;
    auto& log = v.ui.app.captureLog();
    v.check->quizScreenSetting.resize(1);  // portrait only
    setScreen(v.ui.app, 1920, 1080);
    v.ui.app.step(0.02);
    EXPECT_EQ(log.count("Exception at the orientation setting for WebGL!!! -> "), 1u);
    // The orientation is taken over even though no record could be applied, so the state follows
    // the screen and not the success of the layout.
    EXPECT_EQ(v.check->currentWebGLQuizOrientation, webGLScreenOrientationTypes::Landscape);
}

TEST(LeaderboardScreenAdj, FitsTheCamera) {
    rtltest::Ui ui;
    setScreen(ui.app, 500, 1000);
    auto& o = ui.app.createObject("Cam");
    // The camera has to be on the object before the adjuster wakes, so both are added while it is
    // off.
    o.setActive(false);
    o.add<qb::Camera>();
    auto& adj = o.add<LeaderboardScreenAdj>();
    o.setActive(true);
    // An orthographic size is half the visible height, so 0.5 gives a height of 1. The screen is
    // half as wide as it is high, which makes the width 0.5 and puts the right edge at 0.25.
    EXPECT_NEAR(o.get<qb::Camera>()->orthographicSize(), 0.5f, 1e-6);
    EXPECT_NEAR(adj.Height(), 1, 1e-6);
    EXPECT_NEAR(adj.Width(), 0.5f, 1e-6);
    EXPECT_NEAR(adj.TopRight().x, 0.25f, 1e-6);
}

TEST(WebGLScreenFix, HalvesOnlyFromThreeThousand) {
    // The two widths lie on either side of the limit: 3000 itself is already halved, 2999 keeps
    // the full scale.
    for (auto [w, h, want] : {std::tuple{3000, 2000, 0.5f}, std::tuple{2999, 1999, 1.0f}}) {
        rtltest::Ui ui;
        setScreen(ui.app, w, h);
        auto& fix = ui.app.createObject("Fix").add<WebGLScreenFix>();
        // The scale is read only after 0.3 s of game time, so the component may take a few frames
        // to set it.
        ui.runTo(0.3);
        EXPECT_EQ(fix.screenScale, want) << w;
    }
}

}  // namespace
