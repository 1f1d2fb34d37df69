/*
 * A routine started with the component shows the splash, swaps it for the sign-up screen and then
 * calls the lobby. References are tested again after each wait, as an object can go away
 * meanwhile.
 */
#include "lobby/SplashLoader.h"

#include "lobby/LobbyManager.h"
#include "lobby/RegistrationMngr.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"

void SplashLoader::onStart() { startRoutine(SplashDelay()); }

qb::Routine SplashLoader::SplashDelay() {
    if (splashCanvas) splashCanvas->setActive(true);
    co_await qb::waitSeconds(splashActiveDelay);
    if (splashCanvas) splashCanvas->setActive(false);
    if (registrationCanvas) registrationCanvas->setActive(true);
    co_await qb::waitSeconds(0.5);
    if (auto* lobby = LobbyManager::Instance()) lobby->CheckIfCanLoadUserRegData();
}

void SplashLoader::SelectMode(const std::string& mode) {
    // Stored first, because SetupGameMode is not told the mode.
    app().service<qb::Preferences>().setText(RegistrationMngr::kSelectedMode, mode);
    if (auto* reg = RegistrationMngr::Instance()) reg->SetupGameMode();
}

void LoaderRotation::onFixedStep() {
    auto& t = object().transform();
    // Multiplying on the right turns about the object's own axis; speed 1 takes 360 steps per
    // turn.
    t.localRotation = t.localRotation * qb::Quat::fromEuler({0, 0, speed});
}
