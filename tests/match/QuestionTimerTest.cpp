// The question timer's label, step by step, and a reset while a step waits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/QuestionTimer.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Label.h"

namespace {

// Owns a private App holding one object with a label and a question timer, so the tests can drive
// time by hand. The app comes first because the references below are initialised from it in order.
// The constructor wires the label and the length, then runs one frame; the countdown itself starts
// with reset.
struct Timer {
    qb::App app{qb::AppOptions{.name = "timer", .consoleLogLevel = "off"}};
    qb::SceneObject& obj = app.createObject("QuestionTimer");
    qb::Label& label = obj.add<qb::Label>();
    QuestionTimer& timer = obj.add<QuestionTimer>();
    explicit Timer(float total) {
        timer.questionTimerText = &label;
        timer.totalQuestionTime = total;
        app.step(0.02);
    }
    void reset() {
        qb::App::Scope scope(app);
        timer.Reset_Start_QuestionTimer();
    }
};

TEST(QuestionTimer, LabelsFromTheResetToTheEnd) {
    struct Row {
        float total;
        std::vector<std::string> firstLabels;  // at the reset, then each new label in turn
    };
    const std::vector<Row> rows = {
        {20, {"00:20", "00:19", "00:18", "00:17"}},
        {90, {"01:30", "01:29", "01:28"}},
        {61, {"01:01", "01:00", "00:59"}},
        {5, {"00:05", "00:04", "00:03", "00:02", "00:01", "00:00"}},
    };
    for (const auto& row : rows) {
        Timer t(row.total);
        t.reset();
        std::vector<std::string> seen = {t.label.text()};
        t.app.step(0.02);
        // The first step comes on the frame after the reset.
        EXPECT_EQ(t.label.text(), row.firstLabels[1]) << row.total;
        // At 0.02 s a frame, 50 frames make a second. The extra 100 cover the frame lost between
        // steps: 90 s takes about 90 more.
        for (int f = 0; f < static_cast<int>(row.total * 50) + 100; ++f) {
            if (seen.back() != t.label.text()) seen.push_back(t.label.text());
            t.app.step(0.02);
        }
        ASSERT_GE(seen.size(), row.firstLabels.size()) << row.total;
        // Three rows list just the opening labels, so the rest is cut off before the comparison;
        // the end is checked separately below.
        seen.resize(row.firstLabels.size());
        EXPECT_EQ(seen, row.firstLabels) << row.total;
        EXPECT_EQ(t.label.text(), "00:00") << row.total;
        EXPECT_EQ(t.timer.questionTimeLeft, 0) << row.total;
    }
}

TEST(QuestionTimer, AResetWhileAStepWaitsCountsOneSecondPerSecond) {
    Timer t(20);
    t.reset();
    for (int f = 0; f < 25; ++f) t.app.step(0.02);  // half-way through the first step
    EXPECT_EQ(t.label.text(), "00:19");
    t.reset();
    EXPECT_EQ(t.label.text(), "00:20");
    // The new countdown steps on its first frame and about every 51 after it: 00:19, then 00:18 by
    // frame 100. A leftover step from the first countdown would put the label ahead.
    for (int f = 0; f < 100; ++f) t.app.step(0.02);
    EXPECT_EQ(t.label.text(), "00:18");
    for (int f = 0; f < 500; ++f) t.app.step(0.02);
    EXPECT_EQ(t.label.text(), "00:08");
}

TEST(QuestionTimer, AResetAfterTheEndCountsDownAfresh) {
    Timer t(3);
    t.reset();
    // 250 frames are 5 s, enough for a 3 s countdown to end.
    for (int f = 0; f < 250; ++f) t.app.step(0.02);
    ASSERT_EQ(t.label.text(), "00:00");
    ASSERT_TRUE(t.timer.stopQuestionTimer);
    t.reset();
    t.app.step(0.02);
    EXPECT_EQ(t.label.text(), "00:02");
}

}  // namespace
