#pragma once
// The second mode's registration screen, kept across scene loads. This copy holds only the
// reference to the scene's tutorial manager that the tutorial video's watcher reads; the
// registration screen itself comes with the second mode. Nothing here fails.
#include <memory>

#include "platform/runtime/Component.h"

class TutorialMngr;

class RegistrationMngr : public qb::Component {
public:
    static RegistrationMngr* Instance();

    // The scene's tutorial manager; null once its scene is gone (the manager outlives scenes).
    TutorialMngr* tutorialMngr() const { return tutorialLife_ && *tutorialLife_ ? tutorialMngrRef_ : nullptr; }
    void setTutorialMngr(TutorialMngr* t, std::shared_ptr<const bool> life) {
        tutorialMngrRef_ = t;
        tutorialLife_ = std::move(life);
    }

protected:
    void onWake() override;

private:
    TutorialMngr* tutorialMngrRef_ = nullptr;
    std::shared_ptr<const bool> tutorialLife_;
};
