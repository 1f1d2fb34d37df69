#pragma once
// Callbacks of the room client, raised on the main thread inside RoomClient::service(). Every
// operation does nothing by default; override what you need and register with
// RoomClient::addListener.
#include <string>
#include <vector>

#include "platform/realtime/RoomTypes.h"

namespace qb {

class RoomListener {
public:
    virtual ~RoomListener() = default;

    // Connected to the service and free to join: after connect, and again after leaving a room.
    virtual void onReady() {}
    virtual void onDisconnected(DisconnectCause /*cause*/) {}
    // For the creator, before onRoomEntered; the room can already be changed here.
    virtual void onRoomCreated() {}
    virtual void onRoomEntered() {}
    // A join, create or join-or-create that the service turned down (see wire::JoinError).
    virtual void onRoomEntryFailed(int /*code*/, const std::string& /*message*/) {}
    // The leave is complete; onReady follows.
    virtual void onRoomExited() {}
    virtual void onPlayerArrived(const Player& /*player*/) {}
    virtual void onPlayerDeparted(const Player& /*player*/) {}
    virtual void onMasterChanged(const Player& /*newMaster*/) {}
    virtual void onPlayerRenamed(const Player& /*player*/) {}
    virtual void onRoomPropertiesChanged(const Properties& /*changed*/) {}
    virtual void onLobbyEntered() {}
    virtual void onLobbyExited() {}
    // The whole room list; it replaces the one before.
    virtual void onRoomList(const std::vector<RoomInfo>& /*rooms*/) {}
    virtual void onLobbyStats(const std::vector<LobbyStats>& /*lobbies*/) {}
};

}  // namespace qb
