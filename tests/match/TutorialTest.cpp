// The tutorial overlay around a real video player: shown from the bus, muted at first, closed
// once by the video's end (only with a registration manager to reach it), the sound buttons,
// the round tutorial, and the quiz stage's play call.
#include <string>

#include <gmock/gmock.h>

#include "lobby/RegistrationMngr.h"
#include "match/CheckUpdateVideo.h"
#include "match/MessageBus.h"
#include "match/TutorialMngr.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/video/VideoPlayer.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kRamp = (qb::test::testdataDir() / "video/ramp-10f.mp4").string();  // 10 frames, 1 s

struct Tutorial : ::testing::Test {
    qb::App app{qb::AppOptions{.name = "tutorial", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::LogCapture& log = app.captureLog();
    qb::SceneObject& holder = app.createObject("TutorialVideoHolder");
    qb::SceneObject& gameView = app.createObject("GameTutorialVideo", &holder);
    qb::SceneObject& controls = app.createObject("MediaGUI", &holder);
    qb::SceneObject& roundView = app.createObject("RoundTutorialVideo", &holder);
    qb::SceneObject& muteBtn = app.createObject("VolumeMuteBtn", &controls);
    qb::SceneObject& unmuteBtn = app.createObject("VolumeUnmuteBtn", &controls);
    qb::SceneObject& playerObj = app.createObject("TutorialPlayer", &gameView);
    qb::VideoPlayer& player = playerObj.add<qb::VideoPlayer>();
    CheckUpdateVideo& watcher = playerObj.add<CheckUpdateVideo>();
    TutorialMngr& tutorial = app.createObject("TutorialMngr").add<TutorialMngr>();

    Tutorial() {
        watcher.isTutorialVideo = true;
        player.open(kRamp, false);
        tutorial.tutorialMediaPlayer = &player;
        tutorial.tutorialVideoHolder = &holder;
        tutorial.gameTutorialVideo = &gameView;
        tutorial.mediaGUIObj = &controls;
        tutorial.roundTutorialVideo = &roundView;
        tutorial.volumeMuteBtn = &muteBtn;
        tutorial.volumeUnmuteBtn = &unmuteBtn;
        tutorial.CloseAllTutorials();
        app.step(0.02);  // start: the bus subscription
    }
    void withRegistration() {
        app.createObject("RegistrationMngr").add<RegistrationMngr>().setTutorialMngr(&tutorial);
    }
    void request() { MessageBus::Publish(app, RXMsg::Create(MSG_ID::REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT)); }
    bool open() const { return holder.activeSelf(); }
};

TEST_F(Tutorial, TheVideoPlaysMutedAndItsEndClosesTheOverlayRewound) {
    withRegistration();
    request();
    EXPECT_TRUE(log.contains("--------------- Showing Tutorial Video ---------------"));
    EXPECT_TRUE(open());
    EXPECT_TRUE(gameView.activeSelf());
    EXPECT_FALSE(roundView.activeSelf());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.mute());
    app.run(0.48, 0.02);
    EXPECT_FALSE(controls.activeSelf());
    app.run(0.04, 0.02);
    EXPECT_TRUE(controls.activeSelf());
    app.run(0.44, 0.02);  // 0.96 s into the video
    EXPECT_TRUE(open());
    app.run(0.06, 0.02);  // its end, seen by the next fixed step
    EXPECT_FALSE(open());
    EXPECT_FALSE(gameView.activeSelf());
    EXPECT_FALSE(controls.activeSelf());
    EXPECT_FALSE(player.finished());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(player.time(), 0, 1e-9);
    EXPECT_EQ(player.framesShown(), 0);

    // Shown again, the watcher was re-enabled with its object: the second end closes it too.
    request();
    EXPECT_TRUE(watcher.endVideoOnce);
    app.run(1.1, 0.02);
    EXPECT_FALSE(open());
}

TEST_F(Tutorial, WithoutARegistrationManagerTheEndIsNotReportedAndStaysReportedOnce) {
    request();
    app.run(1.2, 0.02);
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(open());
    EXPECT_FALSE(watcher.endVideoOnce);
    // A manager that turns up later hears nothing of the end that already passed.
    withRegistration();
    app.run(0.5, 0.02);
    EXPECT_TRUE(open());
    // Closing and showing again re-arms the watcher; the finished video is reported now.
    tutorial.CloseAllTutorials();
    app.step(0.02);
    request();
    app.run(0.04, 0.02);
    EXPECT_FALSE(open());
}

TEST_F(Tutorial, TheSoundButtonsSwitchTheTutorialsSound) {
    struct Row {
        bool soundOn;
        bool muteShown, unmuteShown, muted;
    };
    for (const Row& row : {Row{true, false, true, false}, Row{false, true, false, true}, Row{true, false, true, false}}) {
        tutorial.TutorialSoundBtnClick(row.soundOn);
        EXPECT_EQ(muteBtn.activeSelf(), row.muteShown) << row.soundOn;
        EXPECT_EQ(unmuteBtn.activeSelf(), row.unmuteShown) << row.soundOn;
        EXPECT_EQ(player.mute(), row.muted) << row.soundOn;
        EXPECT_EQ(player.audioMuted(), row.muted) << row.soundOn;
    }
}

TEST_F(Tutorial, TheRoundTutorialShowsItsViewAndCloseHidesEverything) {
    request();
    app.run(0.6, 0.02);
    tutorial.ShowVideoRoundTutorial();
    EXPECT_TRUE(log.contains("--------------- Showing Tutorial Round Video ---------------"));
    EXPECT_TRUE(open());
    EXPECT_TRUE(roundView.activeSelf());
    EXPECT_FALSE(gameView.activeSelf());
    EXPECT_FALSE(controls.activeSelf());
    tutorial.roundTutorialVideo = nullptr;  // a scene without one
    tutorial.ShowVideoRoundTutorial();
    EXPECT_TRUE(open());
    tutorial.CloseAllTutorials();
    EXPECT_FALSE(open());
    EXPECT_TRUE(roundView.activeSelf());  // no longer the manager's to hide
}

TEST_F(Tutorial, AQuestionVideoIsOpenedAndPlayedAtOnceEvenWhenMissing) {
    auto& quizObj = app.createObject("QuizMediaPlayer");
    auto& quizPlayer = quizObj.add<qb::VideoPlayer>();
    auto& quizVideo = quizObj.add<CheckUpdateVideo>();
    EXPECT_EQ(quizVideo.thisMediaPlayer, &quizPlayer);  // found on its own object

    quizVideo.PlayQuizVideo(kRamp);
    EXPECT_TRUE(log.contains("Video File : " + kRamp));
    EXPECT_EQ(log.count("Video File Exists"), 1u);
    EXPECT_TRUE(quizPlayer.isPlaying());
    app.run(1.2, 0.02);
    EXPECT_TRUE(quizPlayer.finished());
    EXPECT_TRUE(open() == false);  // a question video closes no tutorial

    const std::string missing = app.persistentPath() + "/QuestionVideos/none.mp4";
    quizVideo.PlayQuizVideo(missing);
    EXPECT_TRUE(log.contains("Video File : " + missing));
    EXPECT_EQ(log.count("Video File Exists"), 1u);
    EXPECT_EQ(quizPlayer.source(), missing);
    EXPECT_TRUE(quizPlayer.failed());
}

}  // namespace
