#pragma once
// The lobby's part of the game scene: the splash, the sign-up screen with its form, panels and
// popups, the players-list screen with the countdown and the master's start button and question,
// and the lobby's managers (LobbyManager, ClientManager with its countdown, ServerManager, the
// text-chat stand-in, the consent). Built before the match, which its ClientManager loads.
#include <string>

#include "app/ChatScene.h"
#include "platform/realtime/RoomTypes.h"
#include "platform/runtime/App.h"

class ChatManager;
class ClientManager;
class GDRPScreenCtrl;
class LobbyManager;
class ServerManager;
class SplashLoader;
class Timer;

namespace qb {

class Button;
class InputField;
class Label;
class Toggle;

struct LobbySceneOptions {
    int playersWaitTimeInRoom = 90;
    int maxAllowedPlayers = 100;
    std::string gameNameForRoom = "Pelv-Tarnvale";
    AppSettings appSettings;      // the room service's app id and region
    std::string sessionResultLink;  // empty: the App's content server link
    bool looks = true;            // labels and panels; without them the form works the same
    std::string chatAppId;        // empty: the room service's
    VoiceSceneOptions voice;
};

struct LobbySceneParts {
    LobbyManager* lobby = nullptr;
    ClientManager* clientManager = nullptr;
    ServerManager* server = nullptr;
    Timer* timer = nullptr;
    ChatManager* chat = nullptr;
    GDRPScreenCtrl* consent = nullptr;
    SplashLoader* splash = nullptr;
    SceneObject* splashCanvas = nullptr;
    SceneObject* registrationCanvas = nullptr;
    InputField* name = nullptr;
    InputField* email = nullptr;
    InputField* division = nullptr;
    Toggle* consentToggle = nullptr;
    Button* submit = nullptr;
    Button* startButton = nullptr;
    Button* waitMoreButton = nullptr;
    Button* startNowButton = nullptr;
    Label* countdownText = nullptr;
};

// Builds the lobby's objects in the App's current scene.
LobbySceneParts BuildLobbyScene(App& app, const LobbySceneOptions& options);

// The lobby's parts as the App holds them now (null where missing).
LobbySceneParts FindLobbyScene(App& app);

// Points ClientManager at the match's managers and canvas, which it shows at the master's load.
void WireMatchIntoLobby(App& app);

}  // namespace qb
