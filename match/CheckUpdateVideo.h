#pragma once
// Sits on a video player's object: plays a question's video for the quiz stage and, on the
// tutorial's player, tells the tutorial manager once when the tutorial video has ended.
// Errors: a video that cannot be opened is the player's to log (it then plays nothing); an end
// with no tutorial manager to tell is logged and dropped.
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class VideoPlayer;
}

class CheckUpdateVideo : public qb::Component {
public:
    qb::Ref<qb::VideoPlayer> thisMediaPlayer;  // when not set, the player on this object
    std::string nameOfVideo = "/backgroundVideo.mp4";
    bool isTutorialVideo = false;
    bool endVideoOnce = true;  // the end has not been reported since the last enable

    void PlayQuizVideo(const std::string& path);

protected:
    void onWake() override;
    void onDisable() override;
    void onFixedStep() override;
};
