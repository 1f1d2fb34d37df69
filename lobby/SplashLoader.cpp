#include "lobby/SplashLoader.h"

#include "lobby/LobbyManager.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

void SplashLoader::onStart() { startRoutine(SplashDelay()); }

qb::Routine SplashLoader::SplashDelay() {
    if (splashCanvas) splashCanvas->setActive(true);
    co_await qb::waitSeconds(splashActiveDelay);
    if (splashCanvas) splashCanvas->setActive(false);
    if (registrationCanvas) registrationCanvas->setActive(true);
    co_await qb::waitSeconds(0.5);
    if (auto* lobby = LobbyManager::Instance()) lobby->CheckIfCanLoadUserRegData();
}

void LoaderRotation::onFixedStep() {
    auto& t = object().transform();
    t.localRotation = t.localRotation * qb::Quat::fromEuler({0, 0, speed});
}
