/*
 * Looks up the configured game's push id at start, hands it to the push service, then asks for
 * permission.
 */
#include "devicekit/PushNotificationInit.h"

#include "platform/device/PushService.h"
#include "platform/runtime/App.h"

void PushNotificationInit::onStart() {
    gameIndexID = -1;
    for (std::size_t i = 0; i < appIdsList.size(); ++i) {
        if (appIdsList[i].game != _currentGameScene) continue;
        gameIndexID = static_cast<int>(i);
        // The first entry wins if a game is listed twice.
        break;
    }
    if (gameIndexID >= 0) {
        currentAppID = appIdsList[static_cast<std::size_t>(gameIndexID)].androidAppId;
    } else {
        app().log().error("Game Selectected for Notification is not in the List!!!");
    }
    auto& push = app().service<qb::PushService>();
    push.start(currentAppID);
    // The answer may arrive after this component is gone; the token is tested before `this` is
    // used.
    auto life = lifeToken();
    push.requestPermission([this, life](bool yes) {
        if (life && *life) app().log().info("Push notification permission: {}", yes ? "True" : "False");
    });
}
