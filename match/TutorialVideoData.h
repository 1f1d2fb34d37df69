#pragma once
// Which tutorial a video belongs to. A record kept for the scene's data; no code reads it.
#include <string>

enum class TutorialVideoType { GameTutorial = 0, RoundTutorial = 1 };

struct TutorialVideoData {
    std::string tutorialVideoName;
    TutorialVideoType videoScene = TutorialVideoType::GameTutorial;
};
