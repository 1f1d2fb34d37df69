#pragma once
// The device side of the game's scene: push set-up with the configured push app id, the
// result-screenshot share and the developer tool on Shift+Y, on one object.
#include <string>

#include "platform/runtime/App.h"

class NativeShare;

namespace qb {

NativeShare& BuildDeviceObjects(App& app, const std::string& pushAppId);

}  // namespace qb
