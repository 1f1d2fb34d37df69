#pragma once
// The start-up splash: shown for splashActiveDelay seconds, then the sign-up screen, and half a
// second later the offer of the sign-up data stored on the device. Its mode buttons store the
// chosen start mode and open that mode's screen (RegistrationMngr).
//
// Error policy: none; missing screens are skipped.
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class SceneObject;
}

class SplashLoader : public qb::Component {
public:
    qb::Ref<qb::SceneObject> splashCanvas;
    qb::Ref<qb::SceneObject> registrationCanvas;
    float splashActiveDelay = 4.0f;

    // Bound to the mode buttons: stores `mode` in "SelectedMode" and opens its screen.
    void SelectMode(const std::string& mode);

protected:
    void onStart() override;

private:
    qb::Routine SplashDelay();
};

// Spins the loading indicator about its own z axis, `speed` degrees every fixed step.
class LoaderRotation : public qb::Component {
public:
    float speed = 1.0f;

protected:
    void onFixedStep() override;
};
