/*
 * Writes the voice records as wire messages, reads them back, and makes and checks the signed
 * tokens that login and join records carry. Each encode fills its message through a WireWriter
 * inside buildMessage; the matching decode reads the same fields in the same order under the same
 * limits, so a change to one needs the same change to the other. signToken and verifyToken are
 * tied together in the same way by the text claimsText lays out. Channel names come from the same
 * sha256 and toHex helpers.
 */
#include "platform/voice/VoiceWire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <charconv>

namespace qb::voice {

using namespace qb::wire;

namespace {

void writePayload(WireWriter& w, const std::vector<std::uint8_t>& p) {
    // The size is tested before it is narrowed to 16 bits: 70000 bytes would otherwise go out with
    // a length of 4464. The writes below still run, so the invalid mark alone is what stops the
    // message.
    if (p.empty() || p.size() > kMaxFramePayload) w.markInvalid();
    w.u16(static_cast<std::uint16_t>(p.size()));
    w.bytes(p);
}

void readPayload(WireReader& r, std::vector<std::uint8_t>& p) {
    const std::uint16_t n = r.u16();
    // After a failed read n means nothing, so p is left as it was and the first failure stays the
    // reported one.
    if (r.failed()) return;
    // Accepts 1 to 1275 bytes, and no more than the message still holds, before p is resized; a
    // length that claims more than arrived allocates nothing.
    if (n == 0 || n > kMaxFramePayload || n > r.remaining()) {
        r.fail("audio payload size");
        return;
    }
    p.resize(n);
    for (auto& b : p) b = r.u8();
}

ChannelType readType(WireReader& r) {
    const std::uint8_t t = r.u8();
    // Values 0 to 2 pass and 3 is the first one refused. The cast below is defined even for a
    // refused byte, because the enum has a fixed uint8_t base; the caller learns of the refusal
    // from r.finish().
    if (t > static_cast<std::uint8_t>(ChannelType::Echo)) r.fail("unknown channel type");
    return static_cast<ChannelType>(t);
}

}  // namespace

Bytes encode(const TokenRequestRecord& m) {
    return buildMessage(Msg::VoiceTokenRequest, [&](WireWriter& w) {
        w.text(m.account, kMaxName);
        w.text(m.channel, kMaxName);
        w.text(m.action, kMaxName);
    });
}
// Fields are stored as they are read, here and in the other decoders, so after a false result the
// record may be half filled and must not be used.
bool decode(WireReader& r, TokenRequestRecord& m) {
    m.account = r.text(kMaxName, "account too long");
    m.channel = r.text(kMaxName, "channel name too long");
    m.action = r.text(kMaxName, "action too long");
    return r.finish();
}

Bytes encode(const TokenRecord& m) {
    return buildMessage(Msg::VoiceToken, [&](WireWriter& w) {
        // Action comes before channel here, the reverse of TokenRequestRecord, and the decoder
        // below relies on it.
        w.text(m.action, kMaxName);
        w.text(m.channel, kMaxName);
        w.text(m.token, kMaxToken);
        w.u32(m.lifetimeMs);
    });
}
bool decode(WireReader& r, TokenRecord& m) {
    m.action = r.text(kMaxName, "action too long");
    m.channel = r.text(kMaxName, "channel name too long");
    m.token = r.text(kMaxToken, "token too long");
    m.lifetimeMs = r.u32();
    return r.finish();
}

Bytes encode(const LoginRecord& m) {
    return buildMessage(Msg::VoiceLogin, [&](WireWriter& w) {
        w.text(m.account, kMaxName);
        w.text(m.displayName, kMaxName);
        w.text(m.token, kMaxToken);
    });
}
bool decode(WireReader& r, LoginRecord& m) {
    m.account = r.text(kMaxName, "account too long");
    m.displayName = r.text(kMaxName, "display name too long");
    m.token = r.text(kMaxToken, "token too long");
    return r.finish();
}

Bytes encode(const LoggedInRecord& m) {
    return buildMessage(Msg::VoiceLoggedIn, [&](WireWriter& w) {
        w.text(m.account, kMaxName);
        w.u32(m.speaker);
    });
}
bool decode(WireReader& r, LoggedInRecord& m) {
    m.account = r.text(kMaxName, "account too long");
    m.speaker = r.u32();
    return r.finish();
}

Bytes encode(const JoinRecord& m) {
    return buildMessage(Msg::VoiceJoin, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.u8(static_cast<std::uint8_t>(m.type));
        w.boolean(m.audio);
        w.boolean(m.text);
        w.boolean(m.transmit);
        w.text(m.token, kMaxToken);
    });
}
bool decode(WireReader& r, JoinRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.type = readType(r);
    m.audio = r.boolean();
    m.text = r.boolean();
    m.transmit = r.boolean();
    m.token = r.text(kMaxToken, "token too long");
    return r.finish();
}

// Several kinds share this layout and the decoder is not told the kind, so its caller has to know
// which of them it is reading.
Bytes encode(Msg kind, const ChannelStateRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.u32(m.channelId);
        w.boolean(m.audio);
        w.boolean(m.text);
    });
}
bool decode(WireReader& r, ChannelStateRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.channelId = r.u32();
    m.audio = r.boolean();
    m.text = r.boolean();
    return r.finish();
}

Bytes encode(const ParticipantRecord& m) {
    return buildMessage(Msg::VoiceParticipant, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.text(m.account, kMaxName);
        w.text(m.displayName, kMaxName);
        // Audio frames carry numbers but no names; this record ties a speaker number to an account
        // and a display name.
        w.u32(m.speaker);
        w.boolean(m.audio);
    });
}
bool decode(WireReader& r, ParticipantRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.account = r.text(kMaxName, "account too long");
    m.displayName = r.text(kMaxName, "display name too long");
    m.speaker = r.u32();
    m.audio = r.boolean();
    return r.finish();
}

Bytes encode(const ParticipantGoneRecord& m) {
    return buildMessage(Msg::VoiceParticipantGone, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.text(m.account, kMaxName);
    });
}
bool decode(WireReader& r, ParticipantGoneRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.account = r.text(kMaxName, "account too long");
    return r.finish();
}

Bytes encode(const SendTextRecord& m) {
    return buildMessage(Msg::VoiceSendText, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.text(m.text, kMaxLineText);
    });
}
bool decode(WireReader& r, SendTextRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.text = r.text(kMaxLineText, "text line too long");
    return r.finish();
}

Bytes encode(const LineRecord& m) {
    return buildMessage(Msg::VoiceLine, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.text(m.lineId, kMaxLineId);
        w.text(m.account, kMaxName);
        w.text(m.displayName, kMaxName);
        w.text(m.text, kMaxLineText);
        // Needs 64 bits: a 32-bit count of milliseconds wraps after about 50 days.
        w.i64(m.timeMs);
    });
}
bool decode(WireReader& r, LineRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.lineId = r.text(kMaxLineId, "line id too long");
    m.account = r.text(kMaxName, "account too long");
    m.displayName = r.text(kMaxName, "display name too long");
    m.text = r.text(kMaxLineText, "text line too long");
    m.timeMs = r.i64();
    return r.finish();
}

Bytes encode(Msg kind, const AudioRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) {
        w.u32(m.channelId);
        w.u32(m.speaker);
        w.u16(m.seq);
        // Puts a 16-bit length in front of the bytes. An empty or oversized payload invalidates
        // the whole message, header fields included.
        writePayload(w, m.payload);
    });
}
bool decode(WireReader& r, AudioRecord& m) {
    m.channelId = r.u32();
    m.speaker = r.u32();
    m.seq = r.u16();
    readPayload(r, m.payload);
    return r.finish();
}

// --- digests and tokens ------------------------------------------------------------------------

std::array<std::uint8_t, 32> sha256(std::string_view data) {
    std::array<std::uint8_t, 32> out{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
    return out;
}

std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view data) {
    std::array<std::uint8_t, 32> out{};
    // Receives the MAC's length, which for SHA-256 is 32, the size of out.
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         out.data(), &n);
    return out;
}

std::string toHex(const std::uint8_t* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        // High half first, in lower case: 0xAF becomes "af". verifyToken compares this text byte
        // by byte, so a change of case or order here would refuse tokens already issued.
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

namespace {
// Fields are names (no control characters), so a line break cannot occur inside one.
std::string claimsText(const TokenClaims& c) {
    // Account "ann", no channel, action "login" and expiry 5000 give "ann", an empty line, "login"
    // and "5000". The empty channel keeps its line, so there are four fields in every case.
    return c.account + '\n' + c.channel + '\n' + c.action + '\n' + std::to_string(c.expiryMs);
}
}  // namespace

// The claims stay readable in the token; the MAC only proves who wrote them. The MAC and its line
// break take 65 of the 512 characters a record allows a token, which leaves 447 for the claims.
std::string signToken(std::string_view key, const TokenClaims& claims) {
    const std::string body = claimsText(claims);
    const auto mac = hmacSha256(key, body);
    return body + '\n' + toHex(mac.data(), mac.size());
}

const char* toString(TokenCheck c) {
    switch (c) {
        case TokenCheck::Ok: return "ok";
        case TokenCheck::Malformed: return "malformed";
        case TokenCheck::BadSignature: return "bad signature";
        case TokenCheck::Expired: return "expired";
        case TokenCheck::WrongClaims: return "not for this account, channel or action";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new enumerator lacks a text.
    return "unknown";
}

TokenCheck verifyToken(std::string_view key, std::string_view token, const std::string& account, const std::string& channel,
                       std::string_view action, std::int64_t nowMs) {
    // The body has line breaks of its own, so the last one marks the start of the MAC. Its 32
    // bytes make 64 hex digits, and this length check also keeps the 64-byte comparison below
    // inside the token.
    const auto cut = token.rfind('\n');
    if (cut == std::string_view::npos || token.size() - cut - 1 != 64) return TokenCheck::Malformed;
    const std::string_view body = token.substr(0, cut);
    const auto mac = hmacSha256(key, body);
    const std::string expected = toHex(mac.data(), mac.size());
    // The time taken does not depend on where the first difference lies, so it tells nothing about
    // how many digits matched.
    if (CRYPTO_memcmp(expected.data(), token.data() + cut + 1, 64) != 0) return TokenCheck::BadSignature;
    // Signed by us: the fields are as we wrote them.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character, because the last field has no line break after it.
    // For the "ann" example the body is 15 long, with breaks at 3, 4 and 10, and the fourth field
    // is pushed at i = 15.
    for (std::size_t i = 0; i <= body.size(); ++i)
        if (i == body.size() || body[i] == '\n') {
            parts.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    // A claim that did contain a line break would give five parts and end here.
    if (parts.size() != 4) return TokenCheck::Malformed;
    std::int64_t expiry = 0;
    auto [end, ec] = std::from_chars(parts[3].data(), parts[3].data() + parts[3].size(), expiry);
    // from_chars stops at the first character it cannot use, so "5000x" parses as 5000 and only
    // the end test refuses it. The error code covers an empty or overflowing number.
    if (ec != std::errc() || end != parts[3].data() + parts[3].size()) return TokenCheck::Malformed;
    // Exact, case-sensitive matches; a token signed with an empty channel passes only when channel
    // is empty too. A token that is both expired and for something else reports WrongClaims.
    if (parts[0] != account || parts[1] != channel || parts[2] != action) return TokenCheck::WrongClaims;
    // The expiry moment itself is too late: with 5000, a token passes at 4999 and fails at 5000.
    if (nowMs >= expiry) return TokenCheck::Expired;
    return TokenCheck::Ok;
}

std::string voiceChannelName(std::string_view roomName) {
    if (roomName.empty()) return {};
    std::string out;
    for (char ch : roomName) {
        const auto c = static_cast<unsigned char>(ch);
        // In UTF-8 every byte of a non-ASCII character is 0x80 or higher, so such characters drop
        // out whole. "Room 1!" leaves "Room1".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.') out += ch;
    }
    // Hashes the name as given, not the filtered one: "a b" and "ab" both keep "ab" and differ
    // only in the digest. The result can be 13 characters longer than the room name and must still
    // fit kMaxName to be sent as a channel.
    const auto digest = sha256(roomName);
    return out + "_" + toHex(digest.data(), 6);
}

}  // namespace qb::voice
