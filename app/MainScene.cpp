#include "app/MainScene.h"

#include "app/LobbyScene.h"
#include "app/MatchScene.h"
#include "app/Settings.h"
#include "lobby/ServerManager.h"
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
}

void registerScenes(App& app, const Settings& settings) {
    const std::string fonts = settings.get("fontsDir");
    if (!fonts.empty()) app.ext<FontLibrary>().setFontFolder(fonts);
    LobbySceneOptions lobby;
    lobby.appSettings.appId = settings.get("realtimeAppId");
    lobby.appSettings.region = settings.get("region");
    app.addScene("Main", [lobby](App& a) {
        // The splash, the sign-up and the lobby come first; the match waits inactive until the
        // room's master loads it.
        a.createObject("Main Camera").add<Camera>().setBackgroundColor(Color::rgba8(24, 32, 64));
        BuildGameScene(a, lobby);
    });
}

}  // namespace qb
