#pragma once
// The records the room client hands out and takes in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/realtime/wire/Properties.h"

namespace qb {

// What a client says about itself when it connects. Rooms are shared only by clients with the
// same app id, app version and region.
struct AppSettings {
    std::string appId;
    std::string appVersion = "1";
    std::string region;
    bool lobbyStatistics = false;  // deliver lobby statistics updates
};

enum class DisconnectCause {
    None,
    ClientRequest,   // disconnect() was called
    ServerClosed,    // the server closed the connection
    Timeout,         // the server stopped answering
    ConnectFailed,   // the server could not be reached
    Refused,         // the server refused the connect (its reason is in the log)
    ProtocolError,   // the server kept sending messages that could not be read
};
const char* toString(DisconnectCause cause);

struct Player {
    int actorNumber = 0;   // unique in its room, given in join order
    std::string nickName;
    std::string userId;    // given by the service at connect; holds no "_"
    bool isMaster = false;
    bool isLocal = false;
};

struct RoomOptions {
    int maxPlayers = 255;  // 1 to 255
    bool open = true;
    bool visible = true;   // listed in the lobby
    Properties customProperties;
    std::vector<std::string> lobbyProperties;  // custom properties shown in the room list
};

// One entry of the lobby's room list.
struct RoomInfo {
    std::string name;
    bool open = true;
    bool visible = true;
    int playerCount = 0;
    int maxPlayers = 0;
    Properties properties;  // the lobby-listed custom properties
};

struct LobbyStats {
    std::string lobby;
    int playersInLobby = 0;
    int rooms = 0;
    int playersInRooms = 0;
};

enum class RpcTarget { All, Others, MasterClient };

// A remote procedure's argument: an integer, a text or a player of the room.
using RpcArg = std::variant<int, std::string, Player>;
using RpcArgs = std::vector<RpcArg>;

struct RpcCall {
    int viewId = 0;
    std::string method;
    Player sender;  // stamped by the server from the connection the call came on
    RpcArgs args;

    std::optional<int> intArg(std::size_t i) const;
    const std::string* textArg(std::size_t i) const;
    const Player* playerArg(std::size_t i) const;
};
using RpcHandler = std::function<void(const RpcCall&)>;

enum class RoomClientState { Disconnected, Connecting, Ready, Joining, InRoom, Leaving, Disconnecting };
const char* toString(RoomClientState state);

}  // namespace qb
