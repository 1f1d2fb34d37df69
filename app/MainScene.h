#pragma once
// The game's scene: every screen's objects, components and scene values, in start-up order.
#include "platform/runtime/App.h"

namespace qb {

class Settings;

// Registers the game's scenes on the App; the first one is loaded by the caller.
void registerScenes(App& app, const Settings& settings);

}  // namespace qb
