#include "app/MainScene.h"

#include "app/LobbyScene.h"
#include "app/ContentScene.h"
#include "app/DeviceScene.h"
#include "app/MatchScene.h"
#include "app/PresentationScene.h"
#include "app/RegistrationScene.h"
#include "app/Settings.h"
#include "app/TutorialScene.h"
#include "content/ContentLinks.h"
#include "content/QuizLoader.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "lobby/LobbyManager.h"
#include "lobby/ServerManager.h"
#include "platform/runtime/Ref.h"
#include "platform/ui/Camera.h"
#include "platform/ui/FontLibrary.h"

namespace qb {

void BuildGameScene(App& app, const LobbySceneOptions& lobby, MatchSceneOptions match) {
    auto parts = BuildLobbyScene(app, lobby);
    // Progress records are bounded by the match's round limit.
    parts.server->maxRounds = match.roundLimit;
    match.withServerManager = false;
    BuildMatchScene(app, match);
    WireMatchIntoLobby(app);
    WireContentIntoLobby(app, parts);
    BuildContentScreens(app, parts);
}

void WireContentIntoLobby(App& app, const LobbySceneParts& parts) {
    // The lobby connects once the launch check's screen closes, and asks the store for the
    // content state and the selected campaign; the store's pipeline asks the lobby back.
    // The hooks are the App's and outlive this scene: a reload wires them to the new lobby, and
    // in a scene without one they find this one gone.
    auto& links = app.service<ContentLinks>();
    LobbyManager* lobby = parts.lobby;
    Ref<LobbyManager> kept = lobby;
    App* owner = &app;
    links.connectToMasterServer = [kept, owner] {
        if (!kept) {
            owner->log().error("connectToMasterServer: the lobby is gone");
            return;
        }
        kept->ConnectToMasterServer();
        kept->startRoutine(kept->ConnectToMasterIfNotConnected());
    };
    links.showInternetConnectionCanvas = [kept, owner](bool show) {
        if (kept) kept->ShowHideInternetConnectionCanvas(show);
        else owner->log().error("showInternetConnectionCanvas: the lobby is gone");
    };
    links.readQuestionData = [] {
        if (auto* loader = QuizLoader::Instance()) loader->startRoutine(loader->ReadQuestionDataFromJsonFiles());
    };
    lobby->needToCheckAPIData = [] {
        auto* parser = UpdateDataParser::Instance();
        return parser && parser->needToCheckAPIData;
    };
    lobby->updateMenuBusy = [] {
        auto* store = UpdateAPIManager::Instance();
        return store && (store->isDownloadingNow || store->updateMenuShown);
    };
    lobby->apiSubMenuOpen = [] {
        auto* store = UpdateAPIManager::Instance();
        return store && store->currentApiMenuState == UpdateAPIManager::APIMenuState::SubMenu;
    };
    lobby->closeApiSubMenu = [] {
        if (auto* store = UpdateAPIManager::Instance()) store->APISubMenuAnimateBtnClick();
    };
    lobby->campaignID = [] {
        auto* store = UpdateAPIManager::Instance();
        return store ? store->campaignID : 0;
    };
}

void registerScenes(App& app, const Settings& settings) {
    const std::string fonts = settings.get("fontsDir");
    if (!fonts.empty()) app.service<FontLibrary>().setFontFolder(fonts);
    app.service<ContentLinks>().remoteSettingsEnvironmentId = settings.get("remoteSettingsEnvironmentId");
    LobbySceneOptions lobby;
    lobby.appSettings.appId = settings.get("realtimeAppId");
    lobby.appSettings.region = settings.get("region");
    lobby.chatAppId = settings.get("chatAppId");
    const std::string realtime = settings.get("realtimeAddress");
    lobby.voice.server = "udp://" + (realtime.empty() ? std::string("embedded") : realtime);
    lobby.voice.issuer = settings.get("voiceTokenIssuer");
    lobby.voice.domain = settings.get("voiceDomain");
    const std::string pushAppId = settings.get("pushAppId");
    app.addScene("Main", [lobby, pushAppId](App& a) {
        // The splash, the sign-up and the lobby come first; the match waits inactive until the
        // room's master loads it.
        a.createObject("Main Camera").add<Camera>().setBackgroundColor(Color::rgba8(24, 32, 64));
        LobbySceneValues values;
        values.gameNameForRoom = lobby.gameNameForRoom;
        values.maxAllowedPlayers = lobby.maxAllowedPlayers;
        BuildContentObjects(a, values);
        BuildGameScene(a, lobby);
        BuildRegistrationScreen(a);
        BuildDeviceObjects(a, pushAppId);
        BuildTutorialOverlay(a);
        BuildPresentation(a);
    });
}

}  // namespace qb
