#pragma once
// Starts the push-notification service with the push app id of the configured game and asks the
// user whether notifications may show (the answer is only logged).
//
// Error policy: a game without an entry in appIdsList logs an error and starts the service with
// whatever currentAppID holds (normally none, which the service refuses and logs).
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"

enum class GameName { None = 0, Tarnvale = 1 };

struct AppIDS {
    GameName game = GameName::None;
    std::string androidAppId;
    std::string iOSAppId;  // not used on this form
};

class PushNotificationInit : public qb::Component {
public:
    GameName _currentGameScene = GameName::None;
    std::vector<AppIDS> appIdsList;
    std::optional<std::string> currentAppID;
    int gameIndexID = -1;

protected:
    void onStart() override;
};
