// The device side: push set-up with the configured game's app id, the screenshot share at the
// end of the frame, the Shift+Y developer tool, the timed destroy and the spin.
#include <filesystem>

#include <gtest/gtest.h>

#include "content/QuizLoader.h"
#include "devicekit/CheckMistakesInAnswersTempTool.h"
#include "devicekit/GetDestroyed.h"
#include "devicekit/NativeShare.h"
#include "devicekit/PushNotificationInit.h"
#include "devicekit/Rotate.h"
#include "platform/device/PushService.h"
#include "platform/device/ShareSheet.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Input.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives the device components through an App whose frames are stepped by hand, so that each
// effect can be tied to the frame it belongs to. The tests add a component to a new object, set
// its public fields, step the app, and then read the component, the push or share service, or the
// captured log. Fields are set before the first step because components start there. Data goes to
// a temporary folder that each test gets afresh.
struct Device : ::testing::Test {
    qb::test::TempDir dir;
    // The order of the members matters: the app takes its data path from dir, and scope and log
    // refer to app. Destruction runs in reverse, so the folder outlives the app that writes to it.
    qb::App app{qb::AppOptions{.name = "device", .persistentPath = dir.str(), .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::LogCapture& log = app.captureLog();
};

TEST_F(Device, PushStartsWithTheFirstEntryOfTheConfiguredGame) {
    struct Case {
        GameName current;
        std::vector<AppIDS> ids;
        int index;
        std::optional<std::string> appId;
        bool started;
    };
    // The index is the position in the whole list, so an entry for another game in front makes it
    // 1. With two entries for the same game the first wins. No match gives -1, no app id and a
    // service that is not started.
    const Case cases[] = {
        {GameName::Tarnvale, {{GameName::None, "none-id", ""}, {GameName::Tarnvale, "tarn-id", ""}}, 1, "tarn-id", true},
        {GameName::Tarnvale,
         {{GameName::Tarnvale, "first", ""}, {GameName::Tarnvale, "second", ""}}, 0, "first", true},
        {GameName::Tarnvale, {{GameName::None, "none-id", ""}}, -1, std::nullopt, false},
        {GameName::None, {}, -1, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Each case has its own App, so a service started by one case cannot make the next one
        // look started.
        qb::App a{qb::AppOptions{.name = "push", .persistentPath = dir.str(), .consoleLogLevel = "off"}};
        qb::App::Scope s(a);
        auto& l = a.captureLog();
        auto& push = a.createObject("Push").add<PushNotificationInit>();
        push._currentGameScene = c.current;
        push.appIdsList = c.ids;
        a.step(0.02);
        EXPECT_EQ(push.gameIndexID, c.index);
        EXPECT_EQ(push.currentAppID, c.appId);
        EXPECT_EQ(a.service<qb::PushService>().started(), c.started);
        EXPECT_EQ(l.contains("Game Selectected for Notification is not in the List!!!"), c.index < 0);
        if (c.appId) {
            EXPECT_FALSE(l.contains(*c.appId)) << "the app id is never logged";
        }
    }
}

TEST_F(Device, ThePermissionAnswerIsLoggedWhenItComesAndTheTokenOnlyByItsEnd) {
    // The answer is set before the component exists, since the request goes out once it starts.
    app.service<qb::PushService>().permissionAnswer = false;
    auto& push = app.createObject("Push").add<PushNotificationInit>();
    push._currentGameScene = GameName::Tarnvale;
    push.appIdsList = {{GameName::Tarnvale, "tarn-id", ""}};
    app.step(0.02);
    // The first frame starts the component and the answer arrives in the second, so nothing may be
    // logged yet.
    EXPECT_FALSE(log.contains("Push notification permission"));
    app.step(0.02);
    EXPECT_TRUE(log.contains("Push notification permission: False"));
    const std::string token = app.service<qb::PushService>().token();
    ASSERT_EQ(token.size(), 64u);
    EXPECT_FALSE(log.contains(token));
    // Of the 64 characters only the last four, from position 60 on, may appear in the log.
    EXPECT_TRUE(log.contains("..." + token.substr(60)));
}

TEST_F(Device, ShareWritesTheFinishedFrameUnderTheDataFolder) {
    auto& share = app.createObject("Share").add<NativeShare>();
    app.step(0.02);
    // The button only asks for the share. The picture is written and handed over when the next
    // frame ends, so it shows a finished frame.
    share.ShareScreenShotBtn();
    EXPECT_EQ(app.service<qb::ShareSheet>().shares(), 0) << "not before the end of the frame";
    app.step(0.02);
    const auto path = std::filesystem::path(dir.str()) / "Shared" / "OneStepScreenshot.png";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(app.service<qb::ShareSheet>().lastSharedPath(), path.string());
    EXPECT_TRUE(log.contains("Sharing Screen : My result in Tarnvale\n"));
    EXPECT_TRUE(log.contains(path.string()));
}

TEST_F(Device, AnEmptyMessageOrAnUnsafeNameSharesNothing) {
    struct Case {
        const char* name;
        const char* message;
    };
    // Each case breaks one condition: no message, a name that climbs out of the folder, and no
    // name.
    for (const Case c : {Case{"OneStepScreenshot", ""}, Case{"../escape", "hi"}, Case{"", "hi"}}) {
        auto& share = app.createObject("Share").add<NativeShare>();
        share.screenshotName = c.name;
        share.shareMessageAndroid = c.message;
        app.step(0.02);
        share.ShareScreenShotBtn();
        app.step(0.02);
        EXPECT_EQ(app.service<qb::ShareSheet>().shares(), 0) << c.name;
        EXPECT_TRUE(log.contains("Sharing Screen : ")) << c.name;
    }
    // From the Shared folder, "../escape" would resolve to escape.png directly under the data
    // folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.str()) / "escape.png"));
    EXPECT_TRUE(log.contains("cannot be a file name"));
}

// Builds a question with one answer per flag. The answer text is the same throughout because the
// tool is judged on the flags alone.
Question question(int id, std::vector<bool> correct) {
    Question q;
    q.id = id;
    for (bool c : correct) q.answers.push_back(Answer{"a", c});
    return q;
}

TEST_F(Device, ShiftYListsTheQuestionsWithAnswersButNoneCorrect) {
    auto& loader = app.createObject("QuizLoader").add<QuizLoader>();
    auto& tool = app.createObject("Tool").add<CheckMistakesInAnswersTempTool>();
    app.step(0.02);
    // Question 2 has a correct answer and question 3 has no answers, so only 1 and 4 belong in the
    // list.
    loader.quiz.questionList = {question(1, {false, false, false, false}), question(2, {false, true, false, false}),
                                question(3, {}), question(4, {false, false})};
    auto& input = app.service<qb::Input>();

    input.tapKey(qb::Key::Y);  // Y alone
    app.step(0.02);
    EXPECT_TRUE(tool.questionsWithMistakes.empty());
    input.pressKey(qb::Key::Y);  // Shift after Y
    app.step(0.02);
    // Y is already down when Shift arrives, and that must not trigger the tool: Shift has to be
    // held at the moment Y goes down. Shift is not released afterwards, so the presses in the loop
    // below count as Shift+Y.
    input.pressKey(qb::Key::LeftShift);
    app.step(0.02);
    EXPECT_TRUE(tool.questionsWithMistakes.empty());
    input.releaseKey(qb::Key::Y);
    app.step(0.02);

    for (int press = 0; press < 2; ++press) {  // a second press starts the list over
        input.pressKey(qb::Key::Y);
        app.step(0.02);
        input.releaseKey(qb::Key::Y);
        app.step(0.02);
        // The size is still 2 after the second press; a list that was added to would hold 4.
        ASSERT_EQ(tool.questionsWithMistakes.size(), 2u);
        EXPECT_EQ(tool.questionsWithMistakes[0].id, 1);
        EXPECT_EQ(tool.questionsWithMistakes[1].id, 4);
    }
}

TEST_F(Device, GetDestroyedRemovesItsObjectAfterItsLifetime) {
    auto& o = app.createObject("Spark");
    o.add<GetDestroyed>();
    // The token is taken while the object exists and can be read after it is gone, when o must no
    // longer be used.
    auto life = o.lifeToken();
    // 49 frames of 0.02 s end just short of one second, and the two frames after them pass it.
    app.run(0.98, 0.02);
    EXPECT_TRUE(*life);
    app.run(0.04, 0.02);
    EXPECT_FALSE(*life);
}

TEST_F(Device, RotateTurnsAHundredDegreesASecondAboutTheVerticalAxis) {
    auto& o = app.createObject("Coin");
    o.setRotation(qb::Quat::fromEuler({10, 30, 0}));
    auto& spin = o.add<Rotate>();
    app.step(0.02);
    // The angle starts from the object's own rotation, and each frame adds 100 * 0.02 = 2 degrees
    // to y: 30, 32, 34. The tilt of 10 about x stays.
    EXPECT_NEAR(spin.angle.y, 32.0f, 1e-3);
    EXPECT_NEAR(spin.angle.x, 10.0f, 1e-3);
    app.step(0.02);
    EXPECT_NEAR(spin.angle.y, 34.0f, 1e-3);
    // The object itself must have turned, not only the angle field.
    EXPECT_LT(qb::Quat::angle(o.rotation(), qb::Quat::fromEuler({10, 34, 0})), 0.01f);
}

}  // namespace
