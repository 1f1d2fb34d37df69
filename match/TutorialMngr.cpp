/*
 * Switches the tutorial overlay's objects on and off and drives its video player. Both ways of
 * opening first close everything, so one view replaces the other. A bus message starts the game
 * tutorial, and VideoEnded or CloseAllTutorials hides the overlay again.
 */
#include "match/TutorialMngr.h"

#include "match/MessageBus.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/video/VideoPlayer.h"

namespace {

void show(qb::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void TutorialMngr::onStart() {
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        if (msg && msg->msgID() == MSG_ID::REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT) startRoutine(ShowVideoTutorial());
    });
}

qb::Routine TutorialMngr::ShowVideoTutorial() {
    app().log().error("--------------- Showing Tutorial Video ---------------");
    CloseAllTutorials();
    show(tutorialVideoHolder, true);
    show(gameTutorialVideo, true);
    if (tutorialMediaPlayer) {
        // Muted before play, so that the video does not start with sound.
        tutorialMediaPlayer->setMute(true);
        tutorialMediaPlayer->play();
    }
    co_await qb::waitSeconds(0.5);
    show(mediaGUIObj, true);
}

void TutorialMngr::ShowVideoRoundTutorial() {
    app().log().error("--------------- Showing Tutorial Round Video ---------------");
    CloseAllTutorials();
    show(tutorialVideoHolder, true);
    show(roundTutorialVideo, true);
}

void TutorialMngr::CloseAllTutorials() {
    show(tutorialVideoHolder, false);
    show(gameTutorialVideo, false);
    show(roundTutorialVideo, false);
    show(mediaGUIObj, false);
}

// The two buttons are exclusive and switch even without a player: sound on shows volumeUnmuteBtn
// and hides volumeMuteBtn.
void TutorialMngr::TutorialSoundBtnClick(bool soundOn) {
    show(volumeMuteBtn, !soundOn);
    show(volumeUnmuteBtn, soundOn);
    if (!tutorialMediaPlayer) return;
    tutorialMediaPlayer->setMute(!soundOn);
    tutorialMediaPlayer->setAudioMuted(!soundOn);
}

void TutorialMngr::VideoEnded(qb::VideoPlayer& player) {
    CloseAllTutorials();
    // Rewound and paused, so the next play starts from the beginning.
    player.rewind();
    player.pause();
}
