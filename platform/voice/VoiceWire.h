#pragma once
// The voice service's messages, its signed tokens and the name of a room's voice channel, shared
// by the client (platform/voice) and the service (services/realtime). The message kinds are in
// wire/Protocol.h; a voice connection says hello with Service::Voice and the ticket of its App's
// room session, whose identity it takes.
//
// Error policy: encoders return empty bytes for a record that breaks a limit; decoders check
// every field, latch the first failure in the reader and return false. Nothing throws.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/realtime/wire/Messages.h"

namespace qb::voice {

using wire::Bytes;

inline constexpr std::size_t kMaxToken = 512;
inline constexpr std::size_t kMaxLineText = wire::kMaxChatText;
inline constexpr std::size_t kMaxFramePayload = 1275;  // the largest packet the codec makes
inline constexpr std::size_t kMaxLineId = 32;

// Token actions.
inline constexpr std::string_view kActionLogin = "login";
inline constexpr std::string_view kActionJoin = "join";

enum class ChannelType : std::uint8_t { NonPositional = 0, Positional = 1, Echo = 2 };

struct TokenRequestRecord {  // VoiceTokenRequest
    std::string account;
    std::string channel;  // empty for a login
    std::string action;
};
struct TokenRecord {  // VoiceToken
    std::string action;
    std::string channel;
    std::string token;
    std::uint32_t lifetimeMs = 0;
};
struct LoginRecord {  // VoiceLogin
    std::string account;
    std::string displayName;
    std::string token;
};
struct LoggedInRecord {  // VoiceLoggedIn
    std::string account;
    std::uint32_t speaker = 0;  // this login's number in audio frames
};
struct JoinRecord {  // VoiceJoin
    std::string channel;
    ChannelType type = ChannelType::NonPositional;
    bool audio = false;
    bool text = false;
    bool transmit = false;
    std::string token;
};
struct ChannelStateRecord {  // VoiceJoined (what is connected now), VoiceLeave (what to disconnect), VoiceLeft
    std::string channel;
    std::uint32_t channelId = 0;
    bool audio = false;
    bool text = false;
};
struct ParticipantRecord {  // VoiceParticipant: added or changed
    std::string channel;
    std::string account;
    std::string displayName;
    std::uint32_t speaker = 0;
    bool audio = false;
};
struct ParticipantGoneRecord {  // VoiceParticipantGone
    std::string channel;
    std::string account;
};
struct SendTextRecord {  // VoiceSendText
    std::string channel;
    std::string text;
};
struct LineRecord {  // VoiceLine
    std::string channel;
    std::string lineId;
    std::string account;
    std::string displayName;
    std::string text;
    std::int64_t timeMs = 0;  // when the service received it, ms since the epoch
};
struct AudioRecord {  // VoiceAudio (speaker 0, set by the service) and VoiceFrame
    std::uint32_t channelId = 0;
    std::uint32_t speaker = 0;
    std::uint16_t seq = 0;
    std::vector<std::uint8_t> payload;
};

Bytes encode(const TokenRequestRecord&);
Bytes encode(const TokenRecord&);
Bytes encode(const LoginRecord&);
Bytes encode(const LoggedInRecord&);
Bytes encode(const JoinRecord&);
Bytes encode(wire::Msg kind, const ChannelStateRecord&);
Bytes encode(const ParticipantRecord&);
Bytes encode(const ParticipantGoneRecord&);
Bytes encode(const SendTextRecord&);
Bytes encode(const LineRecord&);
Bytes encode(wire::Msg kind, const AudioRecord&);

bool decode(wire::WireReader&, TokenRequestRecord&);
bool decode(wire::WireReader&, TokenRecord&);
bool decode(wire::WireReader&, LoginRecord&);
bool decode(wire::WireReader&, LoggedInRecord&);
bool decode(wire::WireReader&, JoinRecord&);
bool decode(wire::WireReader&, ChannelStateRecord&);
bool decode(wire::WireReader&, ParticipantRecord&);
bool decode(wire::WireReader&, ParticipantGoneRecord&);
bool decode(wire::WireReader&, SendTextRecord&);
bool decode(wire::WireReader&, LineRecord&);
bool decode(wire::WireReader&, AudioRecord&);

// --- digests and tokens ------------------------------------------------------------------------

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view data);
std::string toHex(const std::uint8_t* data, std::size_t n);

// What a token allows: this account may do this action (on this channel) until expiryMs of the
// signing service's clock.
struct TokenClaims {
    std::string account;
    std::string channel;
    std::string action;
    std::int64_t expiryMs = 0;
};
std::string signToken(std::string_view key, const TokenClaims& claims);
enum class TokenCheck { Ok, Malformed, BadSignature, Expired, WrongClaims };
const char* toString(TokenCheck c);
// The signature is compared in constant time before any claim is looked at.
TokenCheck verifyToken(std::string_view key, std::string_view token, const std::string& account, const std::string& channel,
                       std::string_view action, std::int64_t nowMs);

// The voice channel of a room: the room's name with only ASCII letters, digits, "_" and "."
// kept, then "_" and the first 12 hex digits of the SHA-256 of the whole name, so that rooms
// whose names differ only in other characters (every Cyrillic name, say) never share a channel.
// Empty for an empty name.
std::string voiceChannelName(std::string_view roomName);

}  // namespace qb::voice
