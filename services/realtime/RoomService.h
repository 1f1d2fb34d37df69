#pragma once
// Rooms and the default lobby. Peers of one app id, version and region share a realm: its
// lobby and its rooms. Every sender is the connection a message came on; nothing in a message
// names its sender.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/realtime/ServerPeer.h"

namespace qb::server {

struct Realm;

struct RoomState {
    Realm* realm = nullptr;
    std::string name;
    std::uint64_t order = 0;  // creation order, the order of the room list
    std::uint8_t maxPlayers = 255;
    bool open = true;
    bool visible = true;
    Properties properties;
    std::vector<std::string> lobbyProperties;
    std::vector<ServerPeer*> players;  // join order
    std::int32_t nextActor = 1;
    std::int32_t master = 0;
};

struct Realm {
    std::string key;
    std::map<std::string, std::unique_ptr<RoomState>, std::less<>> rooms;
    std::vector<ServerPeer*> peers;  // every rooms peer of the realm
    std::vector<ServerPeer*> lobby;  // join order
    std::uint64_t nextOrder = 1;
    bool listDirty = false;
    bool statsDirty = false;
};

struct RoomSummary {  // for the log and the tests
    std::string name;
    bool open = true;
    bool visible = true;
    std::size_t players = 0;
    std::int32_t master = 0;
};

class RoomService {
public:
    explicit RoomService(PeerHost& host) : host_(host) {}

    void welcome(ServerPeer& peer);
    // False when the message was a fault (already reported to the host).
    void handle(ServerPeer& peer, wire::Msg kind, wire::WireReader& r);
    // The peer is gone (left, dropped or disconnected): out of its room, lobby and realm.
    void remove(ServerPeer& peer);
    // Sends the room lists and statistics that changed since the last flush.
    void flush();

    std::size_t roomCount() const;
    std::vector<RoomSummary> rooms() const;

    static constexpr std::size_t kMaxRoomsPerRealm = 10000;

private:
    Realm& realmOf(ServerPeer& peer);
    void joinRoom(ServerPeer& peer, wire::WireReader& r);
    void createRoom(ServerPeer& peer, wire::WireReader& r, bool orJoin);
    void enter(ServerPeer& peer, RoomState& room, bool created);
    void leave(ServerPeer& peer, bool reply);
    void rpc(ServerPeer& peer, wire::WireReader& r);
    void joinFailed(ServerPeer& peer, wire::JoinError code, const std::string& message);
    void toRoom(RoomState& room, wire::Bytes message, const ServerPeer* except = nullptr);
    wire::Bytes roomList(const Realm& realm) const;
    wire::Bytes lobbyStats(const Realm& realm) const;
    static wire::PlayerRecord record(const ServerPeer& p);

    PeerHost& host_;
    std::map<std::string, std::unique_ptr<Realm>, std::less<>> realms_;
};

}  // namespace qb::server
