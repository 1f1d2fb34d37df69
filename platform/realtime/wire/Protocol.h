#pragma once
// The wire protocol shared by the room and chat clients and the server: version, limits,
// message kinds and the codes that travel in them. Every limit here is enforced on both ends:
// a sender refuses to build an oversized message, a receiver drops one and counts a fault.
#include <cstddef>
#include <cstdint>

namespace qb::wire {

// Bumped whenever a message changes shape; a peer speaking another version is refused.
inline constexpr std::uint8_t kProtocolVersion = 2;
inline constexpr std::uint8_t kMagic0 = 'q';
inline constexpr std::uint8_t kMagic1 = 'B';
inline constexpr std::size_t kPacketHeaderSize = 3;  // magic (2) + version (1)

// Sizes in bytes.
inline constexpr std::size_t kMaxMessage = 60 * 1024;  // one message, its kind byte included
inline constexpr std::size_t kMaxPacket = 64 * 1024;   // one batch of messages with its header
inline constexpr std::size_t kMaxName = 128;           // room, nick, channel and user names, ids
inline constexpr std::size_t kMaxPropertyName = 64;
inline constexpr std::size_t kMaxMethodName = 128;
inline constexpr std::size_t kMaxChatText = 8 * 1024;
inline constexpr std::size_t kMaxStatusText = 512;
inline constexpr std::size_t kMaxPropertyText = 4 * 1024;
// All custom properties of a room together, encoded: small enough that a room of 255 players
// with the longest names still fits one message when a player joins.
inline constexpr std::size_t kMaxRoomPropertiesBytes = 16 * 1024;

// Counts.
inline constexpr std::size_t kMaxProperties = 64;     // per room
inline constexpr std::size_t kMaxLobbyProperties = 16;
inline constexpr std::size_t kMaxRpcArgs = 8;
inline constexpr std::size_t kMaxRoomPlayers = 255;   // max players travels as one byte
inline constexpr std::size_t kMaxChannelsPerRequest = 32;
inline constexpr std::size_t kMaxChannelsPerUser = 64;
inline constexpr std::size_t kMaxBatchMessages = 1024;  // chat messages in one batch
inline constexpr std::size_t kMaxRoomsPerRealm = 10000;

// Faults a peer may commit before it is disconnected.
inline constexpr int kMaxFaults = 5;

enum class Service : std::uint8_t { Rooms = 1, Chat = 2, Voice = 3 };

// Message kinds. Client to server below 64, server to client from 64.
enum class Msg : std::uint8_t {
    // both services
    Hello = 1,
    Bye = 2,
    // rooms
    JoinLobby = 10,
    LeaveLobby = 11,
    JoinRoom = 12,
    CreateRoom = 13,
    JoinOrCreateRoom = 14,
    LeaveRoom = 15,
    SetNick = 16,
    SetRoomProperties = 17,
    SetRoomFlags = 18,
    SetLobbyProperties = 19,
    SetMaster = 20,
    Rpc = 21,
    // chat
    Subscribe = 30,
    Unsubscribe = 31,
    Publish = 32,
    SetStatus = 33,
    SendPrivate = 34,
    // voice (records in platform/voice/VoiceWire.h)
    VoiceTokenRequest = 40,
    VoiceLogin = 41,
    VoiceLogout = 42,
    VoiceJoin = 43,
    VoiceLeave = 44,
    VoiceSendText = 45,
    VoiceAudio = 46,

    // both services
    Welcome = 64,
    Refused = 65,
    OpFailed = 66,
    // rooms
    LobbyJoined = 80,
    LobbyLeft = 81,
    RoomList = 82,
    LobbyStats = 83,
    RoomJoined = 85,
    JoinFailed = 86,
    RoomLeft = 87,
    PlayerEntered = 88,
    PlayerLeft = 89,
    MasterChanged = 90,
    PlayerChanged = 91,
    RoomPropertiesChanged = 92,
    RoomFlagsChanged = 93,
    LobbyPropertiesChanged = 94,
    RpcDelivery = 95,
    // chat
    Subscribed = 100,
    Unsubscribed = 101,
    Messages = 102,
    UserSubscribed = 103,
    UserUnsubscribed = 104,
    StatusUpdate = 105,
    PrivateDelivery = 106,
    // voice
    VoiceToken = 110,
    VoiceLoggedIn = 111,
    VoiceLoggedOut = 112,
    VoiceJoined = 113,
    VoiceLeft = 114,
    VoiceParticipant = 115,
    VoiceParticipantGone = 116,
    VoiceLine = 117,
    VoiceFrame = 118,
};

const char* toString(Msg m);

// Why a join, a create or a join-or-create failed.
enum class JoinError : std::uint16_t {
    RoomNotFound = 1,
    RoomFull = 2,
    RoomClosed = 3,
    RoomExists = 4,
    InvalidRequest = 5,
    AlreadyInRoom = 6,
};

// Why a hello was refused.
enum class RefuseCode : std::uint16_t {
    VersionMismatch = 1,
    BadHello = 2,
    ServerFull = 3,
    TooManyFaults = 4,
    HelloTimeout = 5,
    TooManyFromAddress = 6,
    NoSession = 7,  // a chat or voice hello without the ticket of a live rooms session
};

// Room flags in SetRoomFlags / RoomFlagsChanged / listings.
inline constexpr std::uint8_t kFlagOpen = 1;
inline constexpr std::uint8_t kFlagVisible = 2;

// RPC targets.
enum class Target : std::uint8_t { All = 0, Others = 1, Master = 2, Player = 3 };

// RPC argument kinds.
enum class ArgKind : std::uint8_t { Int = 1, Text = 2, Player = 3 };

// Property value kinds.
enum class PropKind : std::uint8_t { Int = 1, Real = 2, Bool = 3, Text = 4 };

// Hello flags.
inline constexpr std::uint8_t kHelloLobbyStats = 1;

}  // namespace qb::wire
