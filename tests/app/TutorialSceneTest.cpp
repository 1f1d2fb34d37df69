// The scene's tutorial overlay with its built-in video: shown from the bus, muted, closed by
// the video's end, and again after a scene reload (the kept registration manager follows the
// new scene's tutorial manager). A picture of it is written for a look.
#include <filesystem>

#include <gmock/gmock.h>

#include "app/TutorialScene.h"
#include "match/MessageBus.h"
#include "match/TutorialMngr.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/SceneObject.h"
#include "platform/video/VideoPlayer.h"
#include "tests/support/TestSupport.h"

namespace {

struct Overlay : ::testing::Test {
    qb::App app{qb::AppOptions{.name = "overlay", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::TutorialSceneParts parts;

    Overlay() {
        app.addScene("Main", [this](qb::App& a) { parts = qb::BuildTutorialOverlay(a); });
        app.loadScene(0);
        app.step(0.02);
    }
    bool open() const { return parts.tutorial->tutorialVideoHolder->activeSelf(); }
    void request() { MessageBus::Publish(app, RXMsg::Create(MSG_ID::REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT)); }
};

TEST_F(Overlay, TheBuiltInTutorialPlaysToItsEndAndClosesAlsoAfterAReload) {
    ASSERT_TRUE(parts.player->isOpen()) << parts.player->error();
    for (int round = 0; round < 2; ++round) {
        request();
        EXPECT_TRUE(open());
        EXPECT_TRUE(parts.player->mute());
        app.run(2, 0.02);
        EXPECT_TRUE(open());
        EXPECT_TRUE(parts.tutorial->volumeMuteBtn->activeInHierarchy());
        if (round == 0) {
            const auto png = qb::test::binaryDir() / "screenshots/tutorial-video.png";
            std::filesystem::create_directories(png.parent_path());
            EXPECT_TRUE(app.service<qb::Renderer>().saveScreenshot(png.string()));
        }
        app.run(2.1, 0.02);  // the 4 s video has ended
        EXPECT_FALSE(open()) << "round " << round;
        app.reloadScene();
        app.step(0.02);
    }
}

}  // namespace
