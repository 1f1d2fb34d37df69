#pragma once
// The full-screen tutorial overlay: shows the game tutorial's video (muted at first, its
// controls half a second later) or the round tutorial's view, closes them, and switches the
// tutorial's sound. It answers REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT on the bus from start.
// Every scene field may be absent; what is missing is left alone. Nothing here fails.
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class SceneObject;
class VideoPlayer;
}  // namespace qb

class TutorialMngr : public qb::Component {
public:
    qb::Ref<qb::VideoPlayer> defaultRegMediaPlayer;
    qb::Ref<qb::VideoPlayer> defaultLeaderboardMediaPlayer;
    qb::Ref<qb::VideoPlayer> tutorialMediaPlayer;
    qb::Ref<qb::SceneObject> tutorialVideoHolder;
    qb::Ref<qb::SceneObject> gameTutorialVideo;
    qb::Ref<qb::SceneObject> mediaGUIObj;
    qb::Ref<qb::SceneObject> roundTutorialVideo;
    qb::Ref<qb::SceneObject> volumeMuteBtn;
    qb::Ref<qb::SceneObject> volumeUnmuteBtn;

    qb::Routine ShowVideoTutorial();
    void ShowVideoRoundTutorial();
    void CloseAllTutorials();
    void TutorialSoundBtnClick(bool soundOn);
    // The tutorial's video has ended on player: the overlay closes, the player waits rewound.
    void VideoEnded(qb::VideoPlayer& player);

protected:
    void onStart() override;
};
