/*
 * Turns a voice connection's messages into checks, state changes and posts on the host, which
 * holds them until its next flush. The working order is a login token, login, a join token, join,
 * then frames and lines: login and join each verify a token signed earlier by tokenRequest, and
 * join also needs the login. Channels are owned by channels_ under a realm key, while byId_ points
 * at the same objects so that frames can find them by number. Members and accounts hold raw peer
 * pointers, so remove() has to run before a peer's record is destroyed. Every way out of a channel
 * goes through disconnect(), which also deletes a channel once it is empty.
 */
#include "services/realtime/VoiceService.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/realtime/wire/WireText.h"
#include "platform/text/Text.h"
#include "services/realtime/RoomService.h"

namespace qb::server {

using namespace qb::wire;
using namespace qb::voice;

namespace {
// Sent to clients as numbers in OpFailed, so renumbering changes what they read.
enum FailCode : std::uint16_t { kNotAllowed = 1, kBadToken = 2, kNotLoggedIn = 3, kTooFast = 4 };
}  // namespace

VoiceService::VoiceService(PeerHost& host, VoiceConfig config) : host_(host), config_(std::move(config)) {
    if (config_.tokenKey.empty()) {
        // No key given: tokens are only ever checked by this process, so one of its own will do.
        unsigned char key[32];
        // RAND_bytes returns 1 on success; on any other result each key byte is the low 8 bits of
        // one draw from the random device.
        if (RAND_bytes(key, sizeof key) != 1) {
            std::random_device device;
            for (auto& b : key) b = static_cast<unsigned char>(device());
        }
        // The length is passed because random bytes may include zeros, which would otherwise end
        // the string early.
        config_.tokenKey.assign(reinterpret_cast<const char*>(key), sizeof key);
    }
}

// Host seconds to whole milliseconds, 12.5 giving 12500. Tokens are signed and verified against
// this same clock, so its origin doesn't matter.
std::int64_t VoiceService::clockMs() const { return static_cast<std::int64_t>(host_.now() * 1000.0); }

// Keeps channels of the same name apart between apps and versions: app "a", version "1", channel
// "x" gives "a\n1\nx". The key is rebuilt for each lookup, so a peer's appId and appVersion must
// not change while it is in a channel.
std::string VoiceService::realmKey(const ServerPeer& peer, const std::string& channel) const {
    return peer.appId + '\n' + peer.appVersion + '\n' + channel;
}

// The session is looked up by id each time, since it can end before the voice connection does; a
// session gone, past the Rooms stage or in no room gives an empty name.
std::string VoiceService::roomChannelOf(const ServerPeer& peer) {
    ServerPeer* session = host_.peer(peer.voiceSession);
    if (!session || session->stage != ServerPeer::Stage::Rooms || !session->room) return {};
    return voiceChannelName(session->room->name);
}

// Starts the peer with a full budget, so a burst is possible at once.
void VoiceService::welcome(ServerPeer& peer) {
    peer.voiceBudget = config_.frameBurst;
    peer.voiceBudgetAt = host_.now();
}

// The same text goes to the log and to the client. It can contain client input, such as a channel
// name, hence logSafe for the log line.
void VoiceService::failed(ServerPeer& peer, Msg op, std::uint16_t code, const std::string& message) {
    host_.log().info("peer {} (voice {}): {} refused: {}", peer.id, text::logSafe(peer.userId), toString(op), text::logSafe(message));
    host_.post(peer, encode(OpFailed{op, code, message}));
}

void VoiceService::handle(ServerPeer& peer, Msg kind, WireReader& r) {
    switch (kind) {
        case Msg::VoiceTokenRequest: return tokenRequest(peer, r);
        case Msg::VoiceLogin: return login(peer, r);
        case Msg::VoiceLogout:
            if (!r.finish()) return host_.fault(peer, "logout carries no record");
            if (peer.voiceAccount.empty()) return failed(peer, kind, kNotLoggedIn, "not logged in");
            return logout(peer, true);
        case Msg::VoiceJoin: return join(peer, r);
        case Msg::VoiceLeave: return leave(peer, r);
        case Msg::VoiceSendText: return sendText(peer, r);
        case Msg::VoiceAudio: return audio(peer, r);
        default: return host_.fault(peer, "not a voice service message");
    }
}

void VoiceService::tokenRequest(ServerPeer& peer, WireReader& r) {
    TokenRequestRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    if (!isValidName(m.account, kMaxName)) return host_.fault(peer, "bad account name");
    auto refuse = [&](const std::string& why) {
        ++stats_.tokensRefused;
        failed(peer, Msg::VoiceTokenRequest, kNotAllowed, why);
    };
    // The session must still be in its Rooms stage for either action, a login token included.
    ServerPeer* session = host_.peer(peer.voiceSession);
    if (!session || session->stage != ServerPeer::Stage::Rooms) return refuse("the room session of this connection has ended");
    if (m.action == kActionLogin) {
        if (!m.channel.empty()) return refuse("a login token names no channel");
    } else if (m.action == kActionJoin) {
        if (peer.voiceAccount != m.account) return refuse("a join token is for the account logged in on this connection");
        const std::string mine = roomChannelOf(peer);
        if (mine.empty() || mine != m.channel) return refuse("only a member of the room of '" + m.channel + "' may join it");
    } else {
        return refuse("unknown action");
    }
    TokenRecord out;
    out.action = m.action;
    out.channel = m.channel;
    out.lifetimeMs = static_cast<std::uint32_t>(config_.tokenLifetime * 1000);
    // The expiry is signed in as an absolute time: with a lifetime of 90 seconds it is the clock
    // plus 90000 ms. The account, channel and action are signed with it, so a token for one use
    // does not pass for another.
    out.token = signToken(config_.tokenKey, {m.account, m.channel, m.action, clockMs() + out.lifetimeMs});
    ++stats_.tokensGranted;
    host_.post(peer, encode(out));
}

void VoiceService::login(ServerPeer& peer, WireReader& r) {
    LoginRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    if (!isValidName(m.account, kMaxName) || !isValidName(m.displayName, kMaxName)) return host_.fault(peer, "bad account or display name");
    // The empty channel matches what tokenRequest signs for a login, where naming a channel is
    // refused.
    const TokenCheck check = verifyToken(config_.tokenKey, m.token, m.account, "", kActionLogin, clockMs());
    if (check != TokenCheck::Ok) {
        ++stats_.loginsRefused;
        return failed(peer, Msg::VoiceLogin, kBadToken, std::string("login refused: the token is ") + toString(check));
    }
    // Logging in again under the same account on the same connection passes here and replaces the
    // earlier login below.
    if (auto it = accounts_.find(m.account); it != accounts_.end() && it->second != &peer) {
        ++stats_.loginsRefused;
        return failed(peer, Msg::VoiceLogin, kNotAllowed, "the account is logged in elsewhere");
    }
    // One login per connection: a new one ends the one before, channels and all.
    if (!peer.voiceAccount.empty()) logout(peer, true);
    peer.voiceAccount = m.account;
    peer.voiceDisplayName = m.displayName;
    // Each login takes a new number, even for the same account on the same connection.
    peer.speaker = nextSpeaker_++;
    accounts_[m.account] = &peer;
    host_.post(peer, encode(LoggedInRecord{m.account, peer.speaker}));
}

void VoiceService::logout(ServerPeer& peer, bool reply) {
    // A copy, because disconnect() erases names from peer.voiceChannels while this loop runs.
    auto names = peer.voiceChannels;
    for (const std::string& name : names) {
        auto it = channels_.find(realmKey(peer, name));
        if (it != channels_.end()) disconnect(peer, *it->second, true, true);
    }
    peer.voiceChannels.clear();
    if (!peer.voiceAccount.empty()) {
        auto it = accounts_.find(peer.voiceAccount);
        if (it != accounts_.end() && it->second == &peer) accounts_.erase(it);
    }
    // Cleared only after the channels are left: disconnect() names the account in the notice it
    // sends to the members.
    peer.voiceAccount.clear();
    peer.voiceDisplayName.clear();
    if (reply) host_.post(peer, encode(Msg::VoiceLoggedOut));
}

// No reply is posted, unlike a logout the client asked for; channels and account are released the
// same way.
void VoiceService::remove(ServerPeer& peer) { logout(peer, false); }

// The pointer is into ch.members and is valid only until a member is added or erased.
VoiceMember* VoiceService::member(VoiceChannel& ch, const ServerPeer& peer) {
    for (auto& m : ch.members)
        if (m.peer == &peer) return &m;
    return nullptr;
}

namespace {
ParticipantRecord recordOf(const VoiceChannel& ch, const VoiceMember& m) {
    return {ch.name, m.peer->voiceAccount, m.peer->voiceDisplayName, m.peer->speaker, m.audio};
}
}  // namespace

void VoiceService::announce(VoiceChannel& ch, const VoiceMember& m, const ServerPeer* except) {
    auto ref = host_.stage(encode(recordOf(ch, m)));
    for (auto& other : ch.members)
        if (other.peer != except) host_.post(*other.peer, ref);
}

void VoiceService::join(ServerPeer& peer, WireReader& r) {
    JoinRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    if (!isValidName(m.channel, kMaxName)) return host_.fault(peer, "bad channel name");
    auto refuse = [&](std::uint16_t code, const std::string& why) {
        ++stats_.joinsRefused;
        failed(peer, Msg::VoiceJoin, code, why);
    };
    if (peer.voiceAccount.empty()) return refuse(kNotLoggedIn, "not logged in");
    if (!m.audio && !m.text) return refuse(kNotAllowed, "neither audio nor text asked for");
    // Checked against the account logged in here and the channel asked for, so a token granted to
    // another account or for another room's channel fails.
    const TokenCheck check = verifyToken(config_.tokenKey, m.token, peer.voiceAccount, m.channel, kActionJoin, clockMs());
    if (check != TokenCheck::Ok) return refuse(kBadToken, std::string("join refused: the token is ") + toString(check));
    // The token was granted to a member; he must still be one.
    if (roomChannelOf(peer) != m.channel) return refuse(kNotAllowed, "no longer a member of the room of this channel");
    const std::string key = realmKey(peer, m.channel);
    auto it = channels_.find(key);
    if (it == channels_.end()) {
        auto ch = std::make_unique<VoiceChannel>();
        ch->name = m.channel;
        ch->id = nextChannelId_++;
        // The first to join sets the type; the type in later joins is not looked at.
        ch->type = m.type;
        // The pointer stays good when the unique_ptr moves into the map, as the channel itself
        // does not move.
        byId_[ch->id] = ch.get();
        it = channels_.emplace(key, std::move(ch)).first;
    }
    VoiceChannel& ch = *it->second;
    VoiceMember* mine = member(ch, peer);
    const bool fresh = mine == nullptr;
    if (fresh) {
        ch.members.push_back({&peer, m.audio, m.text});
        mine = &ch.members.back();
        peer.voiceChannels.push_back(m.channel);
    } else {
        // Joining again only adds: a member with text who asks for audio ends up with both.
        // Turning one off is left to leave().
        mine->audio = mine->audio || m.audio;
        mine->text = mine->text || m.text;
    }
    // Posted ahead of the participant records, so the client has the channel's id before it hears
    // who is in it.
    host_.post(peer, encode(Msg::VoiceJoined, ChannelStateRecord{ch.name, ch.id, mine->audio, mine->text}));
    if (fresh) {
        // The newcomer hears of everyone, itself included, in join order; the others of it.
        for (auto& other : ch.members) host_.post(peer, encode(recordOf(ch, other)));
        announce(ch, *mine, &peer);
    } else {
        announce(ch, *mine, nullptr);
    }
}

void VoiceService::leave(ServerPeer& peer, WireReader& r) {
    ChannelStateRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    auto it = channels_.find(realmKey(peer, m.channel));
    if (it == channels_.end() || !member(*it->second, peer)) return failed(peer, Msg::VoiceLeave, kNotAllowed, "not in that channel");
    disconnect(peer, *it->second, m.audio, m.text);
}

// Switches off the named parts. A member with audio and text who drops audio stays in with text,
// and everyone hears the new state; one who drops the last part is removed.
void VoiceService::disconnect(ServerPeer& peer, VoiceChannel& ch, bool audio, bool text) {
    VoiceMember* m = member(ch, peer);
    if (!m) return;
    if (audio) m->audio = false;
    if (text) m->text = false;
    const ChannelStateRecord state{ch.name, ch.id, m->audio, m->text};
    if (m->audio || m->text) {
        announce(ch, *m, nullptr);
        host_.post(peer, encode(Msg::VoiceLeft, state));
        return;
    }
    auto gone = host_.stage(encode(ParticipantGoneRecord{ch.name, peer.voiceAccount}));
    // The leaver is still listed here, so it gets the notice too, ahead of its own VoiceLeft.
    for (auto& other : ch.members) host_.post(*other.peer, gone);
    host_.post(peer, encode(Msg::VoiceLeft, state));
    std::erase_if(ch.members, [&](const VoiceMember& x) { return x.peer == &peer; });
    std::erase(peer.voiceChannels, ch.name);
    if (ch.members.empty()) {
        // byId_ goes first, because ch.id can't be read once channels_ has destroyed the channel.
        byId_.erase(ch.id);
        channels_.erase(realmKey(peer, ch.name));  // ch is gone from here on
    }
}

// Refills by elapsed time up to the burst, then takes the cost if it is covered. At 60 per second,
// half a second returns 30, never beyond 120 by default. A refused send costs nothing, and the
// next one that succeeds re-arms the notice.
bool VoiceService::spend(ServerPeer& peer, double cost) {
    const double now = host_.now();
    peer.voiceBudget = std::min(config_.frameBurst, peer.voiceBudget + std::max(0.0, now - peer.voiceBudgetAt) * config_.frameRate);
    peer.voiceBudgetAt = now;
    if (peer.voiceBudget >= cost) {
        peer.voiceBudget -= cost;
        peer.voiceRefusing = false;
        return true;
    }
    if (!peer.voiceRefusing) {
        peer.voiceRefusing = true;
        host_.log().warn("peer {} (voice {}): sends too fast, dropped until its budget refills", peer.id, text::logSafe(peer.userId));
        host_.post(peer, encode(OpFailed{Msg::VoiceAudio, kTooFast, "sending too fast: frames and lines are dropped"}));
    }
    return false;
}

void VoiceService::sendText(ServerPeer& peer, WireReader& r) {
    SendTextRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    auto it = channels_.find(realmKey(peer, m.channel));
    VoiceMember* mine = it == channels_.end() ? nullptr : member(*it->second, peer);
    if (!mine || !mine->text) return failed(peer, Msg::VoiceSendText, kNotAllowed, "the text of that channel is not connected");
    if (m.text.empty()) return failed(peer, Msg::VoiceSendText, kNotAllowed, "an empty line");
    // A line costs what frames of the same bytes would: the budget is the sender's, not the kind's.
    if (!spend(peer, config_.frameRate / config_.lineRate * (1.0 + static_cast<double>(m.text.size() / 1024)))) return;
    LineRecord line;
    line.channel = m.channel;
    // One counter serves all channels, so ids rise across the service and a single channel may see
    // gaps.
    line.lineId = std::to_string(nextLine_++);
    line.account = peer.voiceAccount;
    line.displayName = peer.voiceDisplayName;
    line.text = std::move(m.text);
    // Wall-clock time, since the host's clock may have any origin.
    line.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto ref = host_.stage(encode(line));
    std::uint64_t n = 0;
    for (auto& other : it->second->members)
        if (other.text) {
            host_.post(*other.peer, ref);
            ++n;
        }
    host_.countDeliveries(n);
}

void VoiceService::audio(ServerPeer& peer, WireReader& r) {
    AudioRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    ++stats_.framesIn;
    auto it = byId_.find(m.channelId);
    VoiceMember* mine = it == byId_.end() ? nullptr : member(*it->second, peer);
    // A frame may still be on its way after its sender left the channel: dropped, no fault.
    if (!mine || !mine->audio || !spend(peer, 1)) {
        ++stats_.framesDropped;
        return;
    }
    VoiceChannel& ch = *it->second;
    // Overwrites whatever speaker the client sent, so a frame can't pass as another member's.
    m.speaker = peer.speaker;
    auto ref = host_.stage(encode(Msg::VoiceFrame, m));
    const bool echo = ch.type == ChannelType::Echo;
    std::uint64_t n = 0;
    for (auto& other : ch.members)
        if (other.audio && (echo || other.peer != &peer)) {
            host_.post(*other.peer, ref);
            ++n;
        }
    stats_.framesRelayed += n;
}

}  // namespace qb::server
