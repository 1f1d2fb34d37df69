#include "app/ContentScene.h"

#include "app/MainScene.h"
#include "content/AutoUpdateFromApiCtrl.h"
#include "content/ContentLinks.h"
#include "content/ServerRequests.h"
#include "content/UITextHolder.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

void PrepareContent(App& app, const std::string& baseAddress) {
    app.service<ServerRequests>().setBaseAddress(baseAddress);
    app.service<Reachability>().setMode(ReachabilityMode::Always);
}

void BuildContentObjects(App& app, const LobbySceneValues& lobby) {
    auto& links = app.service<ContentLinks>();
    links.distributionModel = lobby.distributionModel;
    links.gameNameForAPIServer = lobby.gameNameForAPIServer;
    auto& menu = app.createObject("UpdateAPIManager");
    menu.add<UITextHolder>();
    menu.add<UpdateAPIManager>();
    menu.add<AutoUpdateFromApiCtrl>();
    app.createObject("UpdateDataParser").add<UpdateDataParser>();
}

}  // namespace qb
