#pragma once
// The tutorial overlay of the scene: a full-screen canvas with the game tutorial's video view
// (its player and end watcher), the player's controls (sound on and off, close), the round
// tutorial's view, the tutorial manager, and the registration manager that lets the watcher
// reach the manager.
#include <string>

#include "platform/runtime/App.h"

class CheckUpdateVideo;
class RegistrationMngr;
class TutorialMngr;

namespace qb {

class VideoPlayer;

struct TutorialSceneParts {
    TutorialMngr* tutorial = nullptr;
    VideoPlayer* player = nullptr;
    CheckUpdateVideo* watcher = nullptr;
};

// videoSource: the tutorial video set on the player (empty: the built-in "Video/Tutorial.mp4").
TutorialSceneParts BuildTutorialOverlay(App& app, std::string videoSource = {});

}  // namespace qb
