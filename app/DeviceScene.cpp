/*
 * Puts the push set-up, the developer tool and the share on one object within the App's scope,
 * selects the game whose list entry holds the configured push id, and returns the share by
 * reference.
 */
#include "app/DeviceScene.h"

#include "devicekit/CheckMistakesInAnswersTempTool.h"
#include "devicekit/NativeShare.h"
#include "devicekit/PushNotificationInit.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

NativeShare& BuildDeviceObjects(App& app, const std::string& pushAppId) {
    App::Scope scope(app);
    auto& device = app.createObject("DeviceSide");
    auto& push = device.add<PushNotificationInit>();
    push._currentGameScene = GameName::Tarnvale;
    push.appIdsList = {AppIDS{GameName::None, "", ""}, AppIDS{GameName::Tarnvale, pushAppId, ""}};
    device.add<CheckMistakesInAnswersTempTool>();
    return device.add<NativeShare>();
}

}  // namespace qb
