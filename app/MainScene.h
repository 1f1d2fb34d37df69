#pragma once
// The game's scene: every screen's objects, components and scene values, in start-up order.
#include <string>

#include "app/LobbyScene.h"
#include "app/MatchScene.h"
#include "platform/runtime/App.h"

namespace qb {

class Settings;

// Scene values of the lobby that other parts read before the lobby itself is built: the game
// name the catalogue filter compares with a campaign's compatible games, the distribution model,
// the game part of room names, and the largest room.
struct LobbySceneValues {
    std::string gameNameForAPIServer = "Pelv-Tarnvale";
    std::string distributionModel = "B2B";
    std::string gameNameForRoom = "Pelv-Tarnvale";
    int maxAllowedPlayers = 100;
};

// The game's scene in the App's current scene: the lobby (splash, sign-up, rooms, the
// master-client layer), then the match, waiting inactive for the master's load.
void BuildGameScene(App& app, const LobbySceneOptions& lobby, MatchSceneOptions match = {});

// Points the lobby and the content pipeline at each other (the connect after the launch check,
// the content state, the selected campaign), and the reload at the question loader.
void WireContentIntoLobby(App& app, const LobbySceneParts& parts);

// Registers the game's scenes on the App; the first one is loaded by the caller.
void registerScenes(App& app, const Settings& settings);

}  // namespace qb
