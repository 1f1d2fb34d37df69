#pragma once
// The content pipeline's place in the game scene: the update menu's managers, the catalogue's
// owner and the launch check join every scene, with the lobby's values the catalogue filter
// compares; then the content's own screens (the hidden update menu, the terms and privacy
// views, the ad overlay) and the components of the offline folders and remote settings.
//
// Errors: none here; the pipeline's own components log and handle theirs.
#include <string>

namespace qb {

class App;
struct LobbySceneValues;
struct LobbySceneParts;
}  // namespace qb
class InternalAdsCtrl;
namespace qb {

// Before the scene is built: the content server's address, and a network the loopback server
// counts as (the demo and `play` may run on a machine without one).
void PrepareContent(App& app, const std::string& baseAddress);

// Adds the content objects to the scene being built and points the pipeline's lobby values
// at `lobby`. The content server's address comes from the App's ServerRequests, set before.
void BuildContentObjects(App& app, const LobbySceneValues& lobby);

// After the lobby and the match are built: the content's screens on top of theirs, the screen
// texts and campaign pictures on their labels and images, and the lobby's hooks of the menu.
void BuildContentScreens(App& app, const LobbySceneParts& lobby);

// The ad overlay over every screen, for the ads' controller (part of BuildContentScreens).
void BuildAdOverlay(App& app, InternalAdsCtrl& ads);

}  // namespace qb
