#pragma once
// Rooms and the default lobby. Peers of one app id, version and region share a realm: its
// lobby and its rooms. Every sender is the connection a message came on; nothing in a message
// names its sender.
//
// A peer joining the lobby gets the whole room list (the newest rooms, when they do not all fit
// one message); afterwards the lobby gets only what changed, as one message for everyone, at
// most once per list interval: a peer that joins and leaves rooms in a loop costs the lobby a
// few small messages a second, not a list per change.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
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
    // Rooms whose listing changed since the lobby last heard; it hears at most once per interval.
    std::set<std::string, std::less<>> changed;
    // The rooms some lobby member has been told of: only those need telling that they went.
    std::set<std::string, std::less<>> told;
    double listSentAt = -1e18;
    bool statsDirty = false;
    double statsSentAt = -1e18;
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
    RoomService(PeerHost& host, double listInterval) : host_(host), listInterval_(listInterval) {}

    void welcome(ServerPeer& peer);
    // False when the message was a fault (already reported to the host).
    void handle(ServerPeer& peer, wire::Msg kind, wire::WireReader& r);
    // The peer is gone (left, dropped or disconnected): out of its room, lobby and realm.
    void remove(ServerPeer& peer);
    // Sends the room list changes and statistics that are due.
    void flush();

    std::size_t roomCount() const;
    std::vector<RoomSummary> rooms() const;

    static constexpr std::size_t kMaxRoomsPerRealm = wire::kMaxRoomsPerRealm;

private:
    Realm& realmOf(ServerPeer& peer);
    void joinRoom(ServerPeer& peer, wire::WireReader& r);
    void createRoom(ServerPeer& peer, wire::WireReader& r, bool orJoin);
    void enter(ServerPeer& peer, RoomState& room, bool created);
    void leave(ServerPeer& peer, bool reply);
    void rpc(ServerPeer& peer, wire::WireReader& r);
    void joinFailed(ServerPeer& peer, wire::JoinError code, const std::string& message);
    void toRoom(RoomState& room, wire::Bytes message, const ServerPeer* except = nullptr);
    wire::Bytes roomList(Realm& realm);
    wire::RoomListing listing(const RoomState& room) const;
    void listChanges(Realm& realm);
    static void changed(RoomState& room) { room.realm->changed.insert(room.name); }
    wire::Bytes lobbyStats(const Realm& realm) const;
    static wire::PlayerRecord record(const ServerPeer& p);

    PeerHost& host_;
    double listInterval_;
    std::map<std::string, std::unique_ptr<Realm>, std::less<>> realms_;
};

}  // namespace qb::server
