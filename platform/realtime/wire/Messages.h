#pragma once
// The records of every protocol message and their encoders and decoders. A message is one kind
// byte followed by its record. encode() refuses (returns empty) a record that breaks a limit;
// decode() checks every field and reports the first one that fails.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/realtime/wire/Properties.h"
#include "platform/realtime/wire/Protocol.h"
#include "platform/realtime/wire/WireReader.h"
#include "platform/realtime/wire/WireWriter.h"

namespace qb::wire {

using Bytes = std::vector<std::uint8_t>;

// One message: its kind byte, then what body writes; empty when the body broke a limit or the
// whole is above kMaxMessage, so that nothing a reader would refuse is ever sent. For the
// encoders of every service on this protocol.
template <class Fn>
Bytes buildMessage(Msg kind, Fn&& body) {
    Bytes out;
    out.reserve(64);
    WireWriter w(out);
    w.u8(static_cast<std::uint8_t>(kind));
    body(w);
    if (w.invalid() || out.size() > kMaxMessage) return {};
    return out;
}

struct Hello {
    Service service = Service::Rooms;
    std::string appId;
    std::string appVersion;
    std::string region;
    std::string name;  // rooms: the nick name (may be empty); chat: the user id the client expects
    std::uint32_t keepAliveMs = 0;
    std::uint8_t flags = 0;
    // Chat: the ticket of the rooms session whose identity this connection takes. Never logged.
    std::string ticket;
};
struct Welcome {
    std::string userId;  // assigned by the service, for rooms and chat alike
    std::string ticket;  // rooms: proves the session to the chat service; empty for chat
};
struct Refused {
    RefuseCode code = RefuseCode::BadHello;
    std::string message;
};
struct OpFailed {
    Msg op = Msg::Hello;
    std::uint16_t code = 0;
    std::string message;
};

// A single name: JoinRoom, SetNick.
struct NameRecord {
    std::string name;
};
struct RoomOptionsRecord {
    std::uint8_t maxPlayers = 255;
    std::uint8_t flags = kFlagOpen | kFlagVisible;
    Properties properties;
    std::vector<std::string> lobbyProperties;
};
// CreateRoom and JoinOrCreateRoom.
struct CreateRecord {
    std::string name;
    RoomOptionsRecord options;
};
struct PlayerRecord {
    std::int32_t actor = 0;
    std::string nick;
    std::string userId;
};
struct RoomJoinedRecord {
    bool created = false;
    std::string name;
    RoomOptionsRecord options;
    std::int32_t master = 0;
    std::int32_t self = 0;
    std::vector<PlayerRecord> players;  // join order
};
struct RoomListing {
    std::string name;
    std::uint8_t flags = 0;
    std::uint8_t players = 0;
    std::uint8_t maxPlayers = 0;
    Properties properties;  // the lobby-listed ones
    std::uint32_t order = 0;  // creation order in its realm: the order of the list
};
// The whole list (full: what the receiver had is replaced) or the changes since the last one:
// rooms new or changed, and the names of rooms gone or hidden.
struct RoomListRecord {
    bool full = true;
    std::vector<RoomListing> rooms;
    std::vector<std::string> removed;
};
struct LobbyStatsRecord {
    std::string lobby;
    std::uint32_t playersInLobby = 0;
    std::uint32_t rooms = 0;
    std::uint32_t playersInRooms = 0;
};
struct CodeRecord {  // JoinFailed
    std::uint16_t code = 0;
    std::string message;
};
struct ActorRecord {  // PlayerLeft, MasterChanged, SetMaster
    std::int32_t actor = 0;
};
struct PlayerChangedRecord {
    std::int32_t actor = 0;
    std::string nick;
};
struct PropertiesRecord {  // SetRoomProperties, RoomPropertiesChanged
    Properties properties;
};
struct FlagsRecord {  // SetRoomFlags: which flags to change and their values; RoomFlagsChanged
    std::uint8_t mask = 0;
    std::uint8_t values = 0;
};
struct NamesRecord {  // SetLobbyProperties, LobbyPropertiesChanged, Subscribe, Unsubscribe, Unsubscribed
    std::vector<std::string> names;
};
struct RpcArgRecord {
    ArgKind kind = ArgKind::Int;
    std::int32_t value = 0;  // Int, or the actor number of a Player
    std::string text;
};
struct RpcRecord {
    std::int32_t view = 0;
    std::string method;
    Target target = Target::All;
    std::int32_t targetActor = 0;
    std::vector<RpcArgRecord> args;
};
struct RpcDeliveryRecord {
    std::int32_t sender = 0;
    std::int32_t view = 0;
    std::string method;
    std::vector<RpcArgRecord> args;
};

// Chat.
struct PublishRecord {
    std::string channel;
    std::string text;
};
struct StatusRecord {  // SetStatus (user empty), StatusUpdate
    std::string user;
    std::int32_t status = 0;
    bool hasMessage = false;
    std::string message;
};
struct PrivateRecord {  // SendPrivate: user = recipient; PrivateDelivery: user = sender, partner = the other side
    std::string user;
    std::string partner;
    std::string text;
};
struct SubscribedRecord {
    std::vector<std::string> channels;
    std::vector<bool> results;
};
struct MessagesRecord {
    std::string channel;
    std::vector<std::string> senders;
    std::vector<std::string> texts;
};
struct UserChannelRecord {  // UserSubscribed, UserUnsubscribed
    std::string channel;
    std::string user;
};

// Encoders: the kind byte then the record. Empty when a field breaks its limit.
Bytes encode(Msg kind);  // a message without a record
Bytes encode(const Hello&);
Bytes encode(const Welcome&);
Bytes encode(const Refused&);
Bytes encode(const OpFailed&);
Bytes encode(Msg kind, const NameRecord&);
Bytes encode(Msg kind, const CreateRecord&);
Bytes encode(Msg kind, const PlayerRecord&);  // PlayerEntered
Bytes encode(const RoomJoinedRecord&);
Bytes encode(const RoomListRecord&);
Bytes encode(const LobbyStatsRecord&);
Bytes encode(Msg kind, const CodeRecord&);
Bytes encode(Msg kind, const ActorRecord&);
Bytes encode(const PlayerChangedRecord&);
Bytes encode(Msg kind, const PropertiesRecord&);
Bytes encode(Msg kind, const FlagsRecord&);
Bytes encode(Msg kind, const NamesRecord&);
Bytes encode(const RpcRecord&);
Bytes encode(const RpcDeliveryRecord&);
Bytes encode(const PublishRecord&);
Bytes encode(Msg kind, const StatusRecord&);
Bytes encode(Msg kind, const PrivateRecord&);
Bytes encode(const SubscribedRecord&);
Bytes encode(const MessagesRecord&);
Bytes encode(Msg kind, const UserChannelRecord&);

// Decoders read the record after the kind byte and require every byte to be used.
bool decode(WireReader&, Hello&);
bool decode(WireReader&, Welcome&);
bool decode(WireReader&, Refused&);
bool decode(WireReader&, OpFailed&);
bool decode(WireReader&, NameRecord&);
bool decode(WireReader&, CreateRecord&);
bool decode(WireReader&, PlayerRecord&);
bool decode(WireReader&, RoomJoinedRecord&);
bool decode(WireReader&, RoomListRecord&);
bool decode(WireReader&, LobbyStatsRecord&);
bool decode(WireReader&, CodeRecord&);
bool decode(WireReader&, ActorRecord&);
bool decode(WireReader&, PlayerChangedRecord&);
bool decode(WireReader&, PropertiesRecord&);
bool decode(WireReader&, FlagsRecord&);
bool decode(WireReader&, NamesRecord&, std::size_t maxNames, std::size_t maxBytes);
bool decode(WireReader&, RpcRecord&);
bool decode(WireReader&, RpcDeliveryRecord&);
bool decode(WireReader&, PublishRecord&);
bool decode(WireReader&, StatusRecord&, Msg kind);
bool decode(WireReader&, PrivateRecord&, Msg kind);
bool decode(WireReader&, SubscribedRecord&);
bool decode(WireReader&, MessagesRecord&);
bool decode(WireReader&, UserChannelRecord&);

// Field checks shared by the builders of both sides.
bool validProperties(const Properties& p, std::size_t maxCount = kMaxProperties);
// The encoded size of a property set (0 when it breaks a limit).
std::size_t propertiesSize(const Properties& p);
bool validArgs(const std::vector<RpcArgRecord>& args);

}  // namespace qb::wire
