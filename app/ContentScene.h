#pragma once
// The content pipeline's place in the game scene: the update menu's managers, the catalogue's
// owner and the launch check join every scene, with the lobby's values the catalogue filter
// compares.
//
// Errors: none here; the pipeline's own components log and handle theirs.
#include <string>

namespace qb {

class App;
struct LobbySceneValues;

// Before the scene is built: the content server's address, and a network the loopback server
// counts as (the demo and `play` may run on a machine without one).
void PrepareContent(App& app, const std::string& baseAddress);

// Adds the content objects to the scene being built and points the pipeline's lobby values
// at `lobby`. The content server's address comes from the App's ServerRequests, set before.
void BuildContentObjects(App& app, const LobbySceneValues& lobby);

}  // namespace qb
