/*
 * Builds the tutorial overlay as an object tree: a full-screen shade holding the game video view,
 * its row of controls and the round tutorial's view. The manager is created first because the
 * button handlers capture its address. The objects are then handed to it through its pointer
 * fields, and taps on the controls end up in its methods. Only after that is the overlay closed,
 * the video opened and the registration manager pointed at the new tutorial manager.
 */
#include "app/TutorialScene.h"

#include "lobby/RegistrationMngr.h"
#include "match/CheckUpdateVideo.h"
#include "match/TutorialMngr.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"
#include "platform/video/VideoPlayer.h"

namespace qb {

namespace {

const Vec2 kReference{1080, 1920};
const Color kShade = Color::rgba8(10, 14, 30, 235);
const Color kInk = Color::rgba8(28, 36, 72);
const Color kPaper = Color::rgba8(250, 250, 246);

// Returns the new image so that a caller can go on setting it up in the same statement. A radius
// of 0 leaves the corners square.
Image& box(SceneObject& o, Color c, float radius = 0) {
    auto& image = o.add<Image>();
    image.setColor(c);
    image.setCornerRadius(radius);
    return image;
}

// The corner radius of 45 is half the height of 90, so the ends are fully round. The caption gives
// up its raycasts so that a tap on the text lands on the button's own image.
SceneObject& labelledButton(App& app, const std::string& name, SceneObject& parent, float x, const std::string& caption) {
    auto& rt = createElement(app, name, parent, {x, 0}, {220, 90});
    box(rt.object(), kPaper, 45);
    rt.object().add<Button>();
    auto& text = createElement(app, "Text", rt.object(), {}, {0, 0}, {0, 0}, {1, 1}).object().add<Label>();
    text.setText(caption);
    text.setFontSize(34);
    text.setColor(kInk);
    text.setAlignment(TextAnchor::MiddleCenter);
    text.setRaycastTarget(false);
    return rt.object();
}

}  // namespace

TutorialSceneParts BuildTutorialOverlay(App& app, std::string videoSource) {
    App::Scope scope(app);
    TutorialSceneParts parts;
    auto& tutorial = app.createObject("TutorialMngr").add<TutorialMngr>();
    parts.tutorial = &tutorial;

    Canvas& canvas = createCanvas(app, "TutorialVideoHolder", kReference, 0.5f);
    canvas.setSortingOrder(20);
    SceneObject& holder = canvas.object();
    box(holder, kShade).setRaycastTarget(true);  // nothing behind takes taps while it is open

    // 562.5 is 1000 * 9 / 16, so a 16:9 video fills the view exactly. Because the frame keeps its
    // aspect, any other shape leaves part of the black box visible around it.
    auto& gameView = createElement(app, "GameTutorialVideo", holder, {0, 120}, {1000, 562.5f}).object();
    box(gameView, Color::black(), 24);
    auto& frameObj = createElement(app, "VideoFrame", gameView, {}, {0, 0}, {0, 0}, {1, 1}).object();
    auto& frame = frameObj.add<Image>();
    frame.setPreserveAspect(true);
    frame.setRaycastTarget(false);
    auto& player = frameObj.add<VideoPlayer>();
    player.setTargetImage(&frame);
    auto& watcher = frameObj.add<CheckUpdateVideo>();
    watcher.thisMediaPlayer = &player;
    watcher.isTutorialVideo = true;
    parts.player = &player;
    parts.watcher = &watcher;

    auto& controls = createElement(app, "MediaGUI", holder, {0, -280}, {1000, 100}).object();
    // The object name tells the state and the caption tells the action: the "VolumeMuteBtn" reads
    // "Unmute". Both sit at x = -250, so only one of the pair may be active; the overlay starts
    // with the muted one.
    auto& mute = labelledButton(app, "VolumeMuteBtn", controls, -250, "Unmute");
    auto& unmute = labelledButton(app, "VolumeUnmuteBtn", controls, -250, "Mute");
    auto& close = labelledButton(app, "CloseBtn", controls, 250, "Close");
    // The button shown while muted turns the sound on, and the other way round.
    mute.get<Button>()->onClick.addForLife(tutorial, [t = &tutorial] { t->TutorialSoundBtnClick(true); });
    unmute.get<Button>()->onClick.addForLife(tutorial, [t = &tutorial] { t->TutorialSoundBtnClick(false); });
    close.get<Button>()->onClick.addForLife(tutorial, [t = &tutorial] { t->CloseAllTutorials(); });
    unmute.setActive(false);

    // Has the same position and size as the game video view, so the two cover each other if both
    // are shown.
    auto& roundView = createElement(app, "RoundTutorialVideo", holder, {0, 120}, {1000, 562.5f}).object();
    box(roundView, kPaper, 24);

    tutorial.tutorialMediaPlayer = &player;
    tutorial.tutorialVideoHolder = &holder;
    tutorial.gameTutorialVideo = &gameView;
    tutorial.mediaGUIObj = &controls;
    tutorial.roundTutorialVideo = &roundView;
    tutorial.volumeMuteBtn = &mute;
    tutorial.volumeUnmuteBtn = &unmute;
    // Has to come after the assignments above, so that the manager already holds the objects it
    // works on.
    tutorial.CloseAllTutorials();

    if (videoSource.empty()) videoSource = app.resourcesPath() + "/Video/Tutorial.mp4";
    player.open(videoSource, false);

    // A reloaded scene's copy removes itself; the kept one is pointed at this scene's manager.
    app.createObject("RegistrationMngr").add<RegistrationMngr>();
    // Asks for the instance instead of using the component just added, which may be the copy that
    // goes away.
    if (auto* reg = RegistrationMngr::Instance()) reg->setTutorialMngr(&tutorial);
    return parts;
}

}  // namespace qb
