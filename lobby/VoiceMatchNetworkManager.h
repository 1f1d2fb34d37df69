#pragma once
// The peer network manager of the host-and-join screen: announces a hosted match on the room's
// voice channel ("<Open>" name ":" address), leaves the voice channels when a peer match starts,
// and works out the address others reach this host at.
//
// Error policy: SendLobbyUpdate passes the voice session manager's argument errors on
// (std::invalid_argument, an empty address); everything else is logged.
#include <functional>
#include <string>

#include "lobby/VoiceSessionManager.h"
#include "platform/peer/PeerNetworkManager.h"
#include "platform/runtime/Ref.h"
#include "platform/runtime/Routine.h"

class VoiceMatchNetworkManager : public qb::PeerNetworkManager {
public:
    std::string PositionalChannelName;
    std::string LobbyChannelName = "lobbyChannel";
    // Where the local address is learnt: a socket towards this public address (nothing is sent).
    std::string publicProbeAddress = "192.0.2.1";
    // Stands in for the socket probe (tests, machines without a route).
    std::function<std::string()> localAddressProbe;

    void SendLobbyUpdate(VoiceSessionManager::MatchStatus status);
    void LeaveAllChannels(bool includeLobby);
    std::string clientLocalIpAddress();
    std::string HostingIp();

    // Clears the App's reference to its peer network manager (before a scene reload).
    static void DestroyPeerNetworkInstance(qb::App& app);

protected:
    void onWake() override;
    void OnStartClient() override;
    void OnStopClient() override;
    void OnServerAddPlayer() override { PeerNetworkManager::OnServerAddPlayer(); }

private:
    qb::Routine rejoin();
    std::string roomChannel() const;

    qb::Ref<VoiceSessionManager> voice_;
    qb::Connection participantAdded_;
};
