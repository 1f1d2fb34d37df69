#include "match/CheckUpdateVideo.h"

#include "lobby/RegistrationMngr.h"
#include "match/TutorialMngr.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/video/VideoPlayer.h"

void CheckUpdateVideo::onWake() {
    if (!thisMediaPlayer) thisMediaPlayer = get<qb::VideoPlayer>();
}

void CheckUpdateVideo::onDisable() { endVideoOnce = true; }

void CheckUpdateVideo::PlayQuizVideo(const std::string& path) {
    app().log().error("Video File : {}", path);
    if (app().service<qb::Files>().fileExists(path)) app().log().error("Video File Exists");
    if (!thisMediaPlayer) thisMediaPlayer = get<qb::VideoPlayer>();
    if (!thisMediaPlayer) {
        app().log().error("video {} not played: no player on {}", path, name());
        return;
    }
    // A relative path is taken under the persistent folder, an absolute one as it stands: the
    // stage's full paths of stored files are the same file either way.
    thisMediaPlayer->open(path, true);
}

void CheckUpdateVideo::onFixedStep() {
    if (!isTutorialVideo || !thisMediaPlayer || !thisMediaPlayer->finished() || !endVideoOnce) return;
    endVideoOnce = false;
    auto* reg = RegistrationMngr::Instance();
    if (!reg) return;
    if (auto* tutorial = reg->tutorialMngr()) {
        tutorial->VideoEnded(*thisMediaPlayer);
    } else {
        app().log().error("the tutorial video ended on {} but no tutorial manager is there to close it", name());
    }
}
