#pragma once
// The host-and-join screen: a host button that starts a peer match and announces it on the
// room's voice channel, and one join button per announced host ("<name>'s Game"), added by
// "<Open>" lines and removed by "<Closed>" lines.
//
// Error policy: never throws; a missing peer manager is logged and the buttons do nothing.
#include <map>
#include <string>
#include <vector>

#include "lobby/VoiceMatchNetworkManager.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class Button;
}

class NetworkingUI : public qb::Component {
public:
    qb::Ref<qb::Button> HostButton;
    qb::Ref<qb::SceneObject> LobbyPlayerTemplate;
    qb::Ref<qb::SceneObject> NetworkingContentObj;
    std::map<std::string, qb::Ref<qb::Button>> lobbyPlayers;

    void HostMatch();
    void JoinMatch(const std::string& playerIp);
    void AddJoinButton(const std::string& hostName, const std::string& hostIp);
    void RemoveJoinButton(const std::string& username, const std::string& hostIp);
    void RemoveAllJoinButtons();
    static std::string ParseIpFromQuery(const std::string& query);

protected:
    void onWake() override;
    void onDestroy() override;

private:
    qb::Ref<VoiceMatchNetworkManager> peer_;
    qb::Ref<VoiceSessionManager> voice_;
    std::vector<qb::Connection> handlers_;
};
