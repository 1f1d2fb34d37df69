/*
 * Runs rooms, the lobby and remote procedure calls for peers grouped by realm, with each realm
 * built on first use and dropped once it holds neither peers nor rooms. A peer enters through
 * welcome, sends its requests through handle, and goes out through remove; enter and leave are the
 * two places where room membership changes. Replies and room broadcasts are posted to the host at
 * once, while lobby lists and statistics are only marked dirty and go out together in flush.
 * Realms own their rooms, but peers are held as plain pointers, so remove has to run before a peer
 * object is destroyed.
 */
#include "services/realtime/RoomService.h"

#include <algorithm>

#include "platform/realtime/wire/WireText.h"
#include "platform/text/Text.h"

namespace qb::server {

using namespace qb::wire;

namespace {
// The line breaks keep the parts apart: app "a1" with version "2" and app "a" with version "12"
// would share one realm if simply joined. The three fields must not change between welcome and
// remove, because remove computes the key again to find the realm.
std::string realmKey(const ServerPeer& p) { return p.appId + '\n' + p.appVersion + '\n' + p.region; }

std::uint8_t flagsOf(const RoomState& room) {
    return static_cast<std::uint8_t>((room.open ? kFlagOpen : 0) | (room.visible ? kFlagVisible : 0));
}
}  // namespace

PlayerRecord RoomService::record(const ServerPeer& p) { return PlayerRecord{p.actor, p.nick, p.userId}; }

// Finds the peer's realm or creates it. The map holds pointers, so the reference survives later
// insertions; it ends when remove or flush erases the realm.
Realm& RoomService::realmOf(ServerPeer& peer) {
    std::string key = realmKey(peer);
    auto it = realms_.find(key);
    if (it == realms_.end()) {
        auto realm = std::make_unique<Realm>();
        realm->key = key;
        it = realms_.emplace(key, std::move(realm)).first;
    }
    return *it->second;
}

// Call once per peer, after its app id, version and region are set: the list takes duplicates.
// Marking the statistics dirty is what gets the newcomer its first figures at the next flush, if
// it asked for them.
void RoomService::welcome(ServerPeer& peer) {
    Realm& realm = realmOf(peer);
    realm.peers.push_back(&peer);
    realm.statsDirty = true;
}

// Leaves the room first, while the realm that owns it surely exists, and without a RoomLeft reply.
// The realm is looked up with find, as realmOf would create one just to empty it. Erasing from the
// lobby does nothing for a peer that is not in it.
void RoomService::remove(ServerPeer& peer) {
    if (peer.room) leave(peer, false);
    auto it = realms_.find(realmKey(peer));
    if (it == realms_.end()) return;
    Realm& realm = *it->second;
    std::erase(realm.lobby, &peer);
    std::erase(realm.peers, &peer);
    peer.inLobby = false;
    realm.statsDirty = true;
    if (realm.peers.empty() && realm.rooms.empty()) realms_.erase(it);
}

// The message is staged once and all receivers share the reference, so a full room costs one
// encoding.
void RoomService::toRoom(RoomState& room, Bytes message, const ServerPeer* except) {
    host_.postAll(room.players, host_.stage(std::move(message)), except);
}

// A failed join is an ordinary answer, not a fault: it does not count towards the limit that
// disconnects a peer.
void RoomService::joinFailed(ServerPeer& peer, JoinError code, const std::string& message) {
    host_.log().info("peer {} ({}): join failed: {}", peer.id, peer.userId, message);
    host_.post(peer, encode(Msg::JoinFailed, CodeRecord{static_cast<std::uint16_t>(code), message}));
}

// A fault can be the one that disconnects the peer, and the host then calls remove from inside
// this call: the peer is out of its room, and the room or realm may be destroyed. So each fault
// returns at once, and no room or realm reference may be used after it.
void RoomService::handle(ServerPeer& peer, Msg kind, WireReader& r) {
    switch (kind) {
        case Msg::JoinLobby: {
            if (!r.finish()) return host_.fault(peer, r.reason());
            if (peer.room) return host_.fault(peer, "lobby join while in a room");
            Realm& realm = realmOf(peer);
            // A repeated join adds no second entry, which would bring the peer each list twice,
            // but it is still answered with a fresh list.
            if (!peer.inLobby) {
                peer.inLobby = true;
                realm.lobby.push_back(&peer);
                realm.statsDirty = true;
            }
            host_.post(peer, encode(Msg::LobbyJoined));
            host_.post(peer, roomList(realm));
            return;
        }
        case Msg::LeaveLobby: {
            if (!r.finish()) return host_.fault(peer, r.reason());
            if (peer.inLobby) {
                Realm& realm = realmOf(peer);
                std::erase(realm.lobby, &peer);
                peer.inLobby = false;
                realm.statsDirty = true;
            }
            host_.post(peer, encode(Msg::LobbyLeft));
            return;
        }
        case Msg::JoinRoom: return joinRoom(peer, r);
        case Msg::CreateRoom: return createRoom(peer, r, false);
        case Msg::JoinOrCreateRoom: return createRoom(peer, r, true);
        case Msg::LeaveRoom: {
            if (!r.finish()) return host_.fault(peer, r.reason());
            if (!peer.room) return host_.fault(peer, "leave while in no room");
            leave(peer, true);
            return;
        }
        case Msg::SetNick: {
            NameRecord m;
            if (!decode(r, m)) return host_.fault(peer, r.reason());
            // An empty name is accepted and clears the nick.
            if (!m.name.empty() && !isValidName(m.name, kMaxName)) return host_.fault(peer, "bad nick name");
            peer.nick = m.name;
            if (peer.room) toRoom(*peer.room, encode(PlayerChangedRecord{peer.actor, peer.nick}), &peer);
            return;
        }
        case Msg::SetRoomProperties: {
            PropertiesRecord m;
            if (!decode(r, m)) return host_.fault(peer, r.reason());
            if (!peer.room) return host_.fault(peer, "room properties while in no room");
            RoomState& room = *peer.room;
            // The update is tried on a copy because the limits apply to the merged result, not to
            // the request. A room holding kMaxProperties keys still accepts new values for them,
            // but one more key is rejected and the room stays as it was.
            Properties merged = room.properties;
            for (auto& [k, v] : m.properties) merged[k] = v;
            if (merged.size() > kMaxProperties || propertiesSize(merged) > kMaxRoomPropertiesBytes) {
                host_.post(peer, encode(OpFailed{kind, 1, "room properties over their limit"}));
                return;
            }
            room.properties = std::move(merged);
            // Only keys the room shows in the lobby make the list stale; other changes cost the
            // lobby nothing.
            for (auto& [k, v] : m.properties)
                if (std::find(room.lobbyProperties.begin(), room.lobbyProperties.end(), k) != room.lobbyProperties.end())
                    room.realm->listDirty = true;
            // Sends just the keys of this request, not the merged set, and the sender gets them
            // too.
            toRoom(room, encode(Msg::RoomPropertiesChanged, m));
            return;
        }
        case Msg::SetRoomFlags: {
            FlagsRecord m;
            if (!decode(r, m)) return host_.fault(peer, r.reason());
            if (!peer.room) return host_.fault(peer, "room flags while in no room");
            RoomState& room = *peer.room;
            // The mask picks the flags to change and the values say how: a mask of kFlagOpen with
            // values 0 closes the room and leaves its visibility alone.
            if (m.mask & kFlagOpen) room.open = (m.values & kFlagOpen) != 0;
            if (m.mask & kFlagVisible) room.visible = (m.values & kFlagVisible) != 0;
            host_.log().info("room '{}': {} {}", text::logSafe(room.name), room.open ? "open" : "closed", room.visible ? "visible" : "hidden");
            room.realm->listDirty = true;
            // Players get the full resulting state with both mask bits set, whichever flag was
            // changed.
            toRoom(room, encode(Msg::RoomFlagsChanged, FlagsRecord{kFlagOpen | kFlagVisible, flagsOf(room)}));
            return;
        }
        case Msg::SetLobbyProperties: {
            NamesRecord m;
            if (!decode(r, m, kMaxLobbyProperties, kMaxPropertyName)) return host_.fault(peer, r.reason());
            if (!peer.room) return host_.fault(peer, "lobby properties while in no room");
            // Replaces the whole list. A name without a matching room property is allowed;
            // roomList skips it until the property exists.
            peer.room->lobbyProperties = m.names;
            peer.room->realm->listDirty = true;
            toRoom(*peer.room, encode(Msg::LobbyPropertiesChanged, m));
            return;
        }
        case Msg::SetMaster: {
            ActorRecord m;
            if (!decode(r, m)) return host_.fault(peer, r.reason());
            if (!peer.room) return host_.fault(peer, "master hand-over while in no room");
            RoomState& room = *peer.room;
            // Not a fault: the role may have moved while the request was on its way.
            if (room.master != peer.actor) {
                host_.post(peer, encode(OpFailed{kind, 1, "only the master client hands the role over"}));
                return;
            }
            auto target = std::find_if(room.players.begin(), room.players.end(), [&](ServerPeer* p) { return p->actor == m.actor; });
            if (target == room.players.end()) {
                host_.post(peer, encode(OpFailed{kind, 2, "no such player in the room"}));
                return;
            }
            // Handing the role to oneself passes the checks but changes nothing, so nobody is
            // told.
            if (room.master == m.actor) return;
            room.master = m.actor;
            host_.log().info("room '{}': master handed to actor {} ({})", text::logSafe(room.name), m.actor, (*target)->userId);
            toRoom(room, encode(Msg::MasterChanged, ActorRecord{room.master}));
            return;
        }
        case Msg::Rpc: return rpc(peer, r);
        default: return host_.fault(peer, "not a room service message");
    }
}

// Asking in the wrong state or with a malformed name is a fault; a room that is missing, closed or
// full can happen to a correct client and gets JoinFailed.
void RoomService::joinRoom(ServerPeer& peer, WireReader& r) {
    NameRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    if (peer.room) return host_.fault(peer, "join while in a room");
    if (!isValidName(m.name, kMaxName)) return host_.fault(peer, "bad room name");
    Realm& realm = realmOf(peer);
    auto it = realm.rooms.find(m.name);
    if (it == realm.rooms.end()) return joinFailed(peer, JoinError::RoomNotFound, "no room named '" + m.name + "'");
    RoomState& room = *it->second;
    if (!room.open) return joinFailed(peer, JoinError::RoomClosed, "room '" + m.name + "' is closed");
    if (room.players.size() >= room.maxPlayers) return joinFailed(peer, JoinError::RoomFull, "room '" + m.name + "' is full");
    enter(peer, room, false);
}

// With orJoin an existing room is joined under the same open and full checks as in joinRoom, and
// the options in the request are ignored. Without it an existing name is an error.
void RoomService::createRoom(ServerPeer& peer, WireReader& r, bool orJoin) {
    CreateRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    if (peer.room) return host_.fault(peer, "join while in a room");
    if (!isValidName(m.name, kMaxName)) return host_.fault(peer, "bad room name");
    Realm& realm = realmOf(peer);
    auto it = realm.rooms.find(m.name);
    if (it != realm.rooms.end()) {
        RoomState& room = *it->second;
        if (!orJoin) return joinFailed(peer, JoinError::RoomExists, "room '" + m.name + "' exists");
        if (!room.open) return joinFailed(peer, JoinError::RoomClosed, "room '" + m.name + "' is closed");
        if (room.players.size() >= room.maxPlayers) return joinFailed(peer, JoinError::RoomFull, "room '" + m.name + "' is full");
        return enter(peer, room, false);
    }
    // The room limit is tested only here, so a full realm still lets peers join the rooms it has.
    if (realm.rooms.size() >= kMaxRoomsPerRealm) return joinFailed(peer, JoinError::InvalidRequest, "too many rooms");
    if (propertiesSize(m.options.properties) > kMaxRoomPropertiesBytes)
        return joinFailed(peer, JoinError::InvalidRequest, "room properties over " + std::to_string(kMaxRoomPropertiesBytes) + " bytes");
    auto room = std::make_unique<RoomState>();
    room->realm = &realm;
    room->name = m.name;
    // Numbers start at 1 and are not reused within a realm, so a room created again under an old
    // name sorts as a new one.
    room->order = realm.nextOrder++;
    room->maxPlayers = m.options.maxPlayers;
    room->open = (m.options.flags & kFlagOpen) != 0;
    room->visible = (m.options.flags & kFlagVisible) != 0;
    room->properties = std::move(m.options.properties);
    room->lobbyProperties = std::move(m.options.lobbyProperties);
    // Taken before the pointer moves into the map; the room itself stays at the same address.
    RoomState& ref = *room;
    realm.rooms.emplace(m.name, std::move(room));
    host_.log().info("room '{}' created by peer {} ({}), max {} players", text::logSafe(ref.name), peer.id, peer.userId, ref.maxPlayers);
    // The creator must enter right away: a room is removed when its last player leaves, so one
    // that nobody entered would stay for good.
    enter(peer, ref, true);
}

// Callers have checked that the peer is in no room and that this one has space. A peer is in the
// lobby or in a room, not both, so it leaves the lobby here.
void RoomService::enter(ServerPeer& peer, RoomState& room, bool created) {
    Realm& realm = *room.realm;
    if (peer.inLobby) {
        std::erase(realm.lobby, &peer);
        peer.inLobby = false;
    }
    peer.room = &room;
    // Actor numbers only grow within a room, so a call still on its way to a player who left
    // cannot reach a later one.
    peer.actor = room.nextActor++;
    room.players.push_back(&peer);
    if (room.players.size() == 1) room.master = peer.actor;
    realm.listDirty = realm.statsDirty = true;

    RoomJoinedRecord joined;
    joined.created = created;
    joined.name = room.name;
    joined.options.maxPlayers = room.maxPlayers;
    joined.options.flags = flagsOf(room);
    joined.options.properties = room.properties;
    joined.options.lobbyProperties = room.lobbyProperties;
    joined.master = room.master;
    joined.self = peer.actor;
    // The newcomer is already in players, so its own record is in the list it receives, while
    // PlayerEntered goes to the others only.
    for (ServerPeer* p : room.players) joined.players.push_back(record(*p));
    // Fits by the limits on names and properties; the log would say if it ever did not.
    host_.post(peer, encode(joined));
    toRoom(room, encode(Msg::PlayerEntered, record(peer)), &peer);
    host_.log().info("room '{}': peer {} ({}) joined as actor {} ({}/{})", text::logSafe(room.name), peer.id, peer.userId, peer.actor,
                     room.players.size(), room.maxPlayers);
}

// Needs peer.room to be set. The room may be destroyed on return, so callers must not keep a
// reference to it.
void RoomService::leave(ServerPeer& peer, bool reply) {
    RoomState& room = *peer.room;
    Realm& realm = *room.realm;
    auto pos = std::find(room.players.begin(), room.players.end(), &peer);
    // Taken before the erase, since afterwards this index is that of the player who joined next.
    // With actors 1, 2, 3 and master 2 leaving, index 1 of the remaining 1, 3 gives actor 3. If
    // master 3 leaves, index 2 wraps to 0 and gives actor 1.
    std::size_t index = static_cast<std::size_t>(pos - room.players.begin());
    if (pos != room.players.end()) room.players.erase(pos);
    // Kept because the peer's own number is reset before the others are told who left.
    const std::int32_t actor = peer.actor;
    peer.room = nullptr;
    peer.actor = 0;
    realm.listDirty = realm.statsDirty = true;
    if (reply) host_.post(peer, encode(Msg::RoomLeft));
    host_.log().info("room '{}': actor {} ({}) left ({}/{})", text::logSafe(room.name), actor, peer.userId, room.players.size(), room.maxPlayers);

    if (room.players.empty()) {
        host_.log().info("room '{}' removed: nobody left", text::logSafe(room.name));
        // Copied because erasing destroys the room and the name inside it; the room must not be
        // touched after that.
        const std::string name = room.name;
        realm.rooms.erase(name);
        return;
    }
    toRoom(room, encode(Msg::PlayerLeft, ActorRecord{actor}));
    if (room.master == actor) {
        // The role goes to whoever joined next after the one leaving, wrapping to the first.
        ServerPeer* next = room.players[index % room.players.size()];
        room.master = next->actor;
        host_.log().info("room '{}': master passed to actor {} ({})", text::logSafe(room.name), next->actor, next->userId);
        toRoom(room, encode(Msg::MasterChanged, ActorRecord{room.master}));
    }
}

// Passes a call on to the players its target selects, stamped with the actor number of the sending
// connection.
void RoomService::rpc(ServerPeer& peer, WireReader& r) {
    RpcRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    if (!peer.room) return host_.fault(peer, "remote procedure while in no room");
    RoomState& room = *peer.room;
    RpcDeliveryRecord d{peer.actor, m.view, std::move(m.method), std::move(m.args)};
    Bytes encoded = encode(d);
    // Checked before staging so that the sender is charged with a fault; stage would only log the
    // empty message and drop it.
    if (encoded.empty()) return host_.fault(peer, "remote procedure over the size limit");
    PeerHost::MessageRef out = host_.stage(std::move(encoded));
    std::uint64_t n = 0;
    switch (m.target) {
        case Target::All:
            host_.postAll(room.players, out);
            n = room.players.size();
            break;
        case Target::Others:
            host_.postAll(room.players, out, &peer);
            // The sender is one of the players, so this cannot go below zero; alone in a room it
            // gives 0.
            n = room.players.size() - 1;
            break;
        case Target::Master:
        case Target::Player: {
            const std::int32_t to = m.target == Target::Master ? room.master : m.targetActor;
            for (ServerPeer* p : room.players)
                if (p->actor == to) {
                    host_.post(*p, out);
                    n = 1;
                    break;
                }
            // A player who left while the call was on its way is not an error.
            if (n == 0) host_.log().debug("room '{}': call '{}' for actor {} dropped, no such player", text::logSafe(room.name), text::logSafe(d.method), to);
            break;
        }
    }
    // Counts receivers, not calls: in a room of five, All adds 5, Others 4 and Master 1.
    host_.countDeliveries(n);
}

// Builds the full list of visible rooms, closed ones included, each with just those properties its
// room shows in the lobby.
Bytes RoomService::roomList(const Realm& realm) const {
    std::vector<const RoomState*> listed;
    for (auto& [name, room] : realm.rooms)
        if (room->visible) listed.push_back(room.get());
    // The map is ordered by name, so creation order has to be restored; the shortening below
    // relies on it to keep the oldest.
    std::sort(listed.begin(), listed.end(), [](const RoomState* a, const RoomState* b) { return a->order < b->order; });
    RoomListRecord list;
    for (const RoomState* room : listed) {
        RoomListing l;
        l.name = room->name;
        l.flags = flagsOf(*room);
        l.players = static_cast<std::uint8_t>(std::min<std::size_t>(room->players.size(), 255));
        l.maxPlayers = room->maxPlayers;
        for (const auto& key : room->lobbyProperties) {
            auto it = room->properties.find(key);
            if (it != room->properties.end()) l.properties.emplace(it->first, it->second);
        }
        list.rooms.push_back(std::move(l));
    }
    Bytes out = encode(list);
    // A lobby too large for one message lists its oldest rooms only.
    while (out.empty() && !list.rooms.empty()) {
        // An empty encoding means the list was too large. Each try keeps the first three quarters,
        // so 100 rooms become 75, then 56, then 42. Integer division takes 1 to 0, so the loop
        // ends.
        list.rooms.resize(list.rooms.size() * 3 / 4);
        out = encode(list);
    }
    return out;
}

// Unlike the room list, these totals include hidden rooms and the players in them.
Bytes RoomService::lobbyStats(const Realm& realm) const {
    LobbyStatsRecord s;
    s.lobby = "default";
    s.playersInLobby = static_cast<std::uint32_t>(realm.lobby.size());
    s.rooms = static_cast<std::uint32_t>(realm.rooms.size());
    for (auto& [name, room] : realm.rooms) s.playersInRooms += static_cast<std::uint32_t>(room->players.size());
    return encode(s);
}

// Changes since the last call collapse into one list and one set of figures per realm, however
// many there were.
void RoomService::flush() {
    for (auto it = realms_.begin(); it != realms_.end();) {
        Realm& realm = *it->second;
        if (realm.listDirty) {
            // Cleared even when the lobby is empty: whoever joins it later gets a complete list at
            // that moment.
            realm.listDirty = false;
            if (!realm.lobby.empty()) {
                host_.postAll(realm.lobby, host_.stage(roomList(realm)));
            }
        }
        if (realm.statsDirty) {
            realm.statsDirty = false;
            PeerHost::MessageRef stats = PeerHost::kNoMessage;
            for (ServerPeer* p : realm.peers)
                if (p->lobbyStats) {
                    // Encoded when the first peer that wants statistics is met and shared by the
                    // rest; a realm without such peers does no work.
                    if (stats == PeerHost::kNoMessage) stats = host_.stage(lobbyStats(realm));
                    host_.post(*p, stats);
                }
        }
        if (realm.peers.empty() && realm.rooms.empty()) it = realms_.erase(it);
        else ++it;
    }
}

std::size_t RoomService::roomCount() const {
    std::size_t n = 0;
    for (auto& [key, realm] : realms_) n += realm->rooms.size();
    return n;
}

// Copies the state of each room, hidden ones too, so the result stays valid when rooms change.
std::vector<RoomSummary> RoomService::rooms() const {
    std::vector<RoomSummary> out;
    for (auto& [key, realm] : realms_)
        for (auto& [name, room] : realm->rooms)
            out.push_back({room->name, room->open, room->visible, room->players.size(), room->master});
    return out;
}

}  // namespace qb::server
