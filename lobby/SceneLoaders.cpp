/*
 * Scene changes are requested by name through the App, and ReloadMainScene sets its flag before
 * asking, so later fixed steps return at once.
 */
#include "lobby/SceneLoaders.h"

#include "platform/runtime/App.h"

void ReloadMainScene::onFixedStep() {
    if (isInited) return;
    isInited = true;
    app().loadScene("Skirrow_MainGame");
}

void Loading::ActivateTallgroveScene() { app().loadScene("Tallgrove"); }

void Loading::onPointerDown(qb::PointerEvent&) { app().log().info("touch"); }

void PlayerMovement::onStart() {
    if (auto* controls = playerUIControls.get()) controls->setActive(true);
}
