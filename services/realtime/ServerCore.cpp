/*
 * Turns connection events into peer state and sends what the services answer, in batches. A round
 * in serve handles events, then runs tick and flush: a peer says hello, is bound to the rooms,
 * chat or voice service, and its later messages go there. Outgoing messages are staged once and
 * referred to by index from peer outboxes until flush packs them. Ending a peer takes two steps:
 * disconnect detaches it from its service and queues it, and flush closes it after its last
 * messages are sent. So a peer object stays valid while its messages are being handled.
 */
#include "services/realtime/ServerCore.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include <spdlog/sinks/null_sink.h>

#include "platform/realtime/wire/PacketBuilder.h"
#include "platform/realtime/wire/WireText.h"
#include "platform/text/Text.h"

namespace qb::server {

using namespace qb::wire;

// Without a logger one with a null sink is used, so log_ can be called unchecked. A seed of 0
// means a random one; any other value fixes the sequence that user ids are drawn from.
ServerCore::ServerCore(ServerConfig config, std::shared_ptr<spdlog::logger> log)
    : config_(config),
      log_(log ? std::move(log) : std::make_shared<spdlog::logger>("server", std::make_shared<spdlog::sinks::null_sink_mt>())),
      rng_(config.seed ? config.seed : std::random_device{}()),
      rooms_(*this, config.roomListInterval),
      chat_(*this, config.chatRate, config.chatBurst),
      voice_(*this, config.voice) {}

ServerPeer* ServerCore::peer(PeerId id) {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : it->second.get();
}

ServerCore::~ServerCore() = default;

const char* ServerCore::serviceName(const ServerPeer& p) const {
    switch (p.stage) {
        case ServerPeer::Stage::Rooms: return "rooms";
        case ServerPeer::Stage::Chat: return "chat";
        case ServerPeer::Stage::Voice: return "voice";
        default: return "new";
    }
}

void ServerCore::handle(const ServerEvent& ev) {
    switch (ev.kind) {
        case ServerEvent::Kind::Connected: connected(ev.peer, ev.address, ev.origin); break;
        case ServerEvent::Kind::Data: received(ev.peer, ev.data); break;
        case ServerEvent::Kind::Closed: closed(ev.peer, ev.reason); break;
    }
}

// A second event for a known id is ignored. The peer is stored and counted before the limits are
// tested, so the limits include it: with maxPeers at 100, the 101st is refused. A refused peer
// keeps counting until forget runs.
void ServerCore::connected(PeerId id, const std::string& address, const std::string& origin) {
    if (peers_.count(id)) return;
    ++stats_.connects;
    auto peer = std::make_unique<ServerPeer>();
    peer->id = id;
    peer->address = address;
    peer->origin = origin.empty() ? address : origin;
    // This is the time of the last tick, as serve handles events before it moves the clock.
    peer->connectedAt = now_;
    oldestAwaitingHello_ = std::min(oldestAwaitingHello_, now_);
    ServerPeer& p = *peer;
    peers_[id] = std::move(peer);
    const std::size_t fromThere = ++perOrigin_[p.origin];
    log_->info("peer {} connected from {}", id, text::logSafe(address));
    if (peers_.size() > config_.maxPeers) {
        // Must be set before flush, which drops such a peer instead of closing it.
        p.turnedAway = true;
        refuse(p, RefuseCode::ServerFull, "the server is full");
    } else if (fromThere > config_.maxPeersPerAddress) {
        ++stats_.refusedByAddress;
        p.turnedAway = true;
        refuse(p, RefuseCode::TooManyFromAddress,
               "more than " + std::to_string(config_.maxPeersPerAddress) + " connections from this address");
    }
}

std::size_t ServerCore::peersFrom(const std::string& origin) const {
    auto it = perOrigin_.find(origin);
    return it == perOrigin_.end() ? 0 : it->second;
}

// Final removal of a peer from the tables. It must already be out of its service, which holds
// plain pointers to it.
void ServerCore::forget(PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ServerPeer& p = *it->second;
    auto o = perOrigin_.find(p.origin);
    // The entry goes with its last connection, so the table does not grow with each origin ever
    // seen.
    if (o != perOrigin_.end() && --o->second == 0) perOrigin_.erase(o);
    if (!p.ticket.empty()) tickets_.erase(p.ticket);
    peers_.erase(it);
}

// The link reports the connection gone, so there is nothing left to send and the peer is forgotten
// at once.
void ServerCore::closed(PeerId id, CloseReason why) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ServerPeer& p = *it->second;
    // A peer in Closing was already detached and counted by disconnect; doing it again would count
    // it twice.
    if (p.stage != ServerPeer::Stage::Closing) {
        log_->log(why == CloseReason::Overflow ? spdlog::level::warn : spdlog::level::info, "peer {} ({} {}) disconnected: {}", id,
                  serviceName(p), text::logSafe(p.userId), toString(why));
        if (p.stage == ServerPeer::Stage::Rooms) rooms_.remove(p);
        if (p.stage == ServerPeer::Stage::Chat) chat_.remove(p);
        if (p.stage == ServerPeer::Stage::Voice) voice_.remove(p);
        if (p.stage == ServerPeer::Stage::Rooms) userIds_.erase(p.userId);
        ++stats_.disconnects;
    }
    std::erase(outQueue_, id);
    // flush calls close even for ids it no longer finds, so a leftover entry would close a
    // connection that has already ended.
    std::erase(closeQueue_, id);
    forget(id);
}

// Detaches the peer but keeps the object and its outbox until flush. Calling it again does
// nothing.
void ServerCore::disconnect(ServerPeer& p) {
    if (p.stage == ServerPeer::Stage::Closing) return;
    if (p.stage == ServerPeer::Stage::Rooms) {
        rooms_.remove(p);
        userIds_.erase(p.userId);
    }
    if (p.stage == ServerPeer::Stage::Chat) chat_.remove(p);
    if (p.stage == ServerPeer::Stage::Voice) voice_.remove(p);
    // No new chat connection takes the identity of a session that has ended.
    if (!p.ticket.empty()) tickets_.erase(p.ticket);
    p.ticket.clear();
    p.stage = ServerPeer::Stage::Closing;
    ++stats_.disconnects;
    closeQueue_.push_back(p.id);
}

// The Refused message waits in the outbox, and flush sends outboxes before it closes connections,
// so the client can still learn the reason.
void ServerCore::refuse(ServerPeer& p, RefuseCode code, const std::string& message) {
    ++stats_.refused;
    log_->warn("peer {} ({}) refused: {}", p.id, text::logSafe(p.address), message);
    post(p, encode(Refused{code, message}));
    disconnect(p);
}

// Takes an encoded message and returns its index in staged_, valid until the next flush. An empty
// message means encoding failed; the result is then kNoMessage, which post and postAll skip.
PeerHost::MessageRef ServerCore::stage(Bytes message) {
    if (message.empty()) {
        log_->error("an outgoing message broke a size limit and was not sent");
        return kNoMessage;
    }
    staged_.push_back(std::move(message));
    return static_cast<MessageRef>(staged_.size() - 1);
}

void ServerCore::post(ServerPeer& p, MessageRef message) {
    if (message == kNoMessage) return;
    p.outbox.push_back(message);
    // The hash depends on the order of the messages as well as on which they are, and lets flush
    // find equal outboxes without comparing each pair.
    p.outboxHash = (p.outboxHash ^ message) * 0x100000001B3ull;
    if (!p.queued) {
        p.queued = true;
        outQueue_.push_back(p.id);
    }
}

void ServerCore::postAll(const std::vector<ServerPeer*>& peers, MessageRef message, const ServerPeer* except) {
    if (message == kNoMessage) return;
    for (ServerPeer* p : peers) {
        if (p == except) continue;
        p->outbox.push_back(message);
        p->outboxHash = (p->outboxHash ^ message) * 0x100000001B3ull;
        if (!p->queued) {
            p->queued = true;
            outQueue_.push_back(p->id);
        }
    }
}

// Tolerates bad messages up to kMaxFaults, then refuses the peer. That can run the service's
// remove while its handle is still on the stack, so callers must return right after a fault.
void ServerCore::fault(ServerPeer& p, const char* reason) {
    ++stats_.faults;
    ++p.faults;
    log_->warn("peer {} ({} {}): bad message dropped: {} (fault {} of {})", p.id, serviceName(p), text::logSafe(p.userId),
               reason, p.faults, kMaxFaults);
    // The stage test keeps a peer that is already closing from being refused again.
    if (p.faults >= kMaxFaults && p.stage != ServerPeer::Stage::Closing) {
        ++stats_.faultDisconnects;
        refuse(p, RefuseCode::TooManyFaults, "too many bad messages");
    }
}

std::string ServerCore::newTicket() {
    // Not from the seeded generator: a ticket is a secret, whatever the seed.
    std::random_device device;
    // Four values of eight hex digits give 32 characters; the buffer has a ninth place for the
    // closing zero.
    std::string out;
    for (int i = 0; i < 4; ++i) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(device()));
        out += buf;
    }
    return out;
}

namespace {
// The chat identity of a rooms session: its nick name when that ends in "_" and the session's
// user id (as the game sets it), else the nick name with them added, else the bare user id.
// The user id in it (ids hold no "_") makes it unique and impossible to take over.
std::string chatIdentity(const ServerPeer& rooms) {
    const std::string suffix = "_" + rooms.userId;
    const std::string& nick = rooms.nick;
    if (nick.size() > suffix.size() && nick.ends_with(suffix)) return nick;
    // Shortens the nick so that the suffix still fits within kMaxName, then steps back to the
    // start of a UTF-8 character if the cut fell inside one. "Ann" with id "0123456789ab" becomes
    // "Ann_0123456789ab"; an empty nick leaves the bare id.
    std::size_t keep = std::min(nick.size(), kMaxName - suffix.size());
    while (keep > 0 && keep < nick.size() && (static_cast<unsigned char>(nick[keep]) & 0xC0) == 0x80) --keep;
    if (keep == 0) return rooms.userId;
    return nick.substr(0, keep) + suffix;
}
}  // namespace

// Uses the first 12 of 16 hex digits and draws again while a connected rooms session has the same
// id.
std::string ServerCore::newUserId() {
    for (;;) {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng_()));
        std::string id(buf, 12);
        if (!userIds_.count(id)) return id;
    }
}

// Binds a new peer to its service. A hello that cannot be decoded is a fault and may be tried
// again; one with unusable values is refused and ends the connection.
void ServerCore::hello(ServerPeer& p, WireReader& r) {
    Hello h;
    if (!decode(r, h)) return fault(p, r.reason());
    const bool chat = h.service == Service::Chat;
    const bool voice = h.service == Service::Voice;
    if (!isValidName(h.appId, kMaxName) || !isValidName(h.appVersion, kMaxName))
        return refuse(p, RefuseCode::BadHello, "app id and app version must be names");
    if (!h.region.empty() && !isValidName(h.region, kMaxName)) return refuse(p, RefuseCode::BadHello, "bad region");
    if (!(h.name.empty() || isValidName(h.name, kMaxName))) return refuse(p, RefuseCode::BadHello, "bad nick name or user id");
    ServerPeer* session = nullptr;
    if (chat || voice) {
        // Chat and voice need the ticket of a rooms session that is still connected. An empty,
        // unknown or ended ticket leaves session null.
        auto t = h.ticket.empty() ? tickets_.end() : tickets_.find(h.ticket);
        if (t != tickets_.end()) {
            auto owner = peers_.find(t->second);
            if (owner != peers_.end() && owner->second->stage == ServerPeer::Stage::Rooms) session = owner->second.get();
        }
        if (!session)
            return refuse(p, RefuseCode::NoSession,
                          chat ? "no room service session: the chat user id is that of a connected session"
                               : "no room service session: voice is for players of the room service");
    }
    // Set before any welcome: the room service picks the realm from these three fields.
    p.appId = h.appId;
    p.appVersion = h.appVersion;
    p.region = h.region;
    // The value is doubled in 64 bits and then clamped to the configured range, so 5000 ms asks
    // for 10000. With 0 no timeout is requested. The request waits for flush, where the link is at
    // hand.
    if (h.keepAliveMs > 0) {
        // Some head room over what the client asked for, so a client that keeps to it is never cut.
        std::uint64_t ms = std::clamp<std::uint64_t>(std::uint64_t{h.keepAliveMs} * 2, config_.minTimeoutMs, config_.maxTimeoutMs);
        timeouts_.push_back({p.id, static_cast<std::uint32_t>(ms)});
    }
    if (chat) {
        p.stage = ServerPeer::Stage::Chat;
        // Worked out once from the nick at this moment; a later SetNick in the rooms session does
        // not change it.
        p.userId = chatIdentity(*session);
        if (!h.name.empty() && h.name != p.userId)
            log_->info("peer {}: chat asked for user id '{}', is '{}' of peer {}", p.id, text::logSafe(h.name), text::logSafe(p.userId), session->id);
        p.chatBudget = config_.chatBurst;
        p.chatBudgetAt = now_;
        chat_.welcome(p);
    } else if (voice) {
        p.stage = ServerPeer::Stage::Voice;
        p.userId = chatIdentity(*session);
        p.voiceSession = session->id;
        voice_.welcome(p);
    } else {
        p.stage = ServerPeer::Stage::Rooms;
        p.userId = newUserId();
        p.nick = h.name;
        p.lobbyStats = (h.flags & kHelloLobbyStats) != 0;
        userIds_[p.userId] = p.id;
        // Only rooms peers get a ticket; for chat and voice the Welcome carries an empty one. The
        // loop repeats until no live session holds the same value.
        do p.ticket = newTicket();
        while (tickets_.count(p.ticket));
        tickets_[p.ticket] = p.id;
        rooms_.welcome(p);
    }
    log_->info("peer {}: {} user {} nick '{}' app '{}' version '{}' region '{}'", p.id, serviceName(p), text::logSafe(p.userId),
               text::logSafe(p.nick), text::logSafe(p.appId), text::logSafe(p.appVersion), text::logSafe(p.region));
    post(p, encode(Welcome{p.userId, p.ticket}));
}

// Splits a packet into messages and hands each to the service of the peer's stage. Data for
// unknown or closing peers is ignored.
void ServerCore::received(PeerId id, std::span<const std::uint8_t> packet) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ServerPeer& p = *it->second;
    if (p.stage == ServerPeer::Stage::Closing) return;
    PacketReader packets(packet);
    if (packets.versionMismatch()) {
        return refuse(p, RefuseCode::VersionMismatch,
                      "protocol version " + std::to_string(packet[2]) + " is not " + std::to_string(kProtocolVersion));
    }
    std::span<const std::uint8_t> msg;
    while (packets.next(msg)) {
        ++stats_.messagesIn;
        const auto kind = static_cast<Msg>(msg[0]);
        WireReader r(msg.subspan(1));
        // Read anew for each message, so a hello and the first requests after it can share a
        // packet.
        switch (p.stage) {
            case ServerPeer::Stage::AwaitHello:
                if (kind == Msg::Hello) hello(p, r);
                else fault(p, "message before hello");
                break;
            case ServerPeer::Stage::Rooms:
                if (kind == Msg::Hello) fault(p, "second hello");
                else if (kind == Msg::Bye) disconnect(p);
                else rooms_.handle(p, kind, r);
                break;
            case ServerPeer::Stage::Chat:
                if (kind == Msg::Hello) fault(p, "second hello");
                else if (kind == Msg::Bye) disconnect(p);
                else chat_.handle(p, kind, r);
                break;
            case ServerPeer::Stage::Voice:
                if (kind == Msg::Hello) fault(p, "second hello");
                else if (kind == Msg::Bye) disconnect(p);
                else voice_.handle(p, kind, r);
                break;
            case ServerPeer::Stage::Closing: break;
        }
        // A message can end the session, by Bye or by too many faults; the rest of the packet is
        // then ignored. The peer can still be read here because disconnect does not destroy it.
        if (p.stage == ServerPeer::Stage::Closing) return;
    }
    // Messages ahead of the damaged part have been handled by now; the broken packet counts as one
    // fault.
    if (packets.failed()) fault(p, packets.reason());
}

void ServerCore::tick(double now) {
    now_ = now;
    // Most ticks nobody can be late: the peers still to say hello connected no earlier than the
    // oldest of them, which this walk finds again.
    if (!(now_ - oldestAwaitingHello_ > config_.helloTimeout)) return;
    // Stays infinite when nobody is waiting, which makes the test above return early until a new
    // peer connects.
    oldestAwaitingHello_ = std::numeric_limits<double>::infinity();
    for (auto& [id, p] : peers_) {
        if (p->stage != ServerPeer::Stage::AwaitHello) continue;
        if (now_ - p->connectedAt > config_.helloTimeout) {
            log_->warn("peer {} ({}) said no hello within {} s", id, text::logSafe(p->address), config_.helloTimeout);
            // Does not erase from peers_, so the walk can go on. With a timeout of 10 and peers
            // connected at 5 and 12, a tick at 15.1 refuses the first, and the next walk comes
            // after 22.
            refuse(*p, RefuseCode::HelloTimeout, "no hello");
        } else {
            oldestAwaitingHello_ = std::min(oldestAwaitingHello_, p->connectedAt);
        }
    }
}

// The services flush first because they post the lists and other messages that must leave in this
// round.
void ServerCore::flush(PeerOutput& out) {
    rooms_.flush();
    chat_.flush();
    for (auto& [id, ms] : timeouts_) out.setTimeout(id, ms);
    timeouts_.clear();
    // With both queues empty no outbox refers to a staged message, so they can all go.
    if (outQueue_.empty() && closeQueue_.empty()) {
        staged_.clear();  // posted to nobody
        return;
    }
    // Peers with the same messages in the same order get the same packets, built once.
    struct Group {
        ServerPeer* first;
        std::vector<PeerId> peers;
    };
    std::vector<Group> groups;
    std::unordered_multimap<std::uint64_t, std::size_t> byHash;
    auto queue = std::move(outQueue_);
    outQueue_.clear();
    for (PeerId id : queue) {
        auto it = peers_.find(id);
        if (it == peers_.end()) continue;
        ServerPeer& p = *it->second;
        // The hash only narrows the search. Outboxes are compared in full below, so two different
        // ones with equal keys still get separate packets.
        const std::uint64_t key = p.outboxHash ^ p.outbox.size();
        auto [lo, hi] = byHash.equal_range(key);
        auto match = std::find_if(lo, hi, [&](const auto& kv) { return groups[kv.second].first->outbox == p.outbox; });
        if (match != hi) {
            groups[match->second].peers.push_back(id);
        } else {
            byHash.emplace(key, groups.size());
            groups.push_back({&p, {id}});
        }
    }
    for (Group& g : groups) {
        PacketBuilder builder;
        for (MessageRef ref : g.first->outbox) builder.add(staged_[ref]);
        for (auto& packet : builder.take()) {
            // Counts what leaves for each receiver: one packet of 100 bytes for three peers adds 3
            // packets and 300 bytes.
            stats_.packetsOut += g.peers.size();
            stats_.bytesOut += packet.size() * g.peers.size();
            if (g.peers.size() == 1) out.send(g.peers[0], std::move(packet));
            else out.sendShared(g.peers, packet);
        }
    }
    // Runs after all groups are sent, as they read the first peer's outbox, and before staged_ is
    // cleared: a reference left behind would point at a different message in the next round.
    for (PeerId id : queue) {
        auto it = peers_.find(id);
        if (it == peers_.end()) continue;
        it->second->queued = false;
        it->second->outbox.clear();
        it->second->outboxHash = 0;
    }
    staged_.clear();
    // Closing comes last so that final messages, such as a refusal, are sent before the connection
    // ends.
    auto closing = std::move(closeQueue_);
    closeQueue_.clear();
    for (PeerId id : closing) {
        auto it = peers_.find(id);
        if (it != peers_.end() && it->second->turnedAway) out.drop(id);
        else out.close(id);
        forget(id);
    }
}

// Runs one round, waiting up to waitMs for the first event only. At most maxEventsPerServe events
// are handled, so steady traffic cannot hold back timeouts and sending; the rest wait for the next
// call.
void ServerCore::serve(ServerLink& link, double now, int waitMs) {
    std::size_t n = 0;
    // After the first event only what has already arrived: a round ends, and its batches
    // leave, as soon as the socket has been read once.
    for (auto ev = link.poll(waitMs); ev; ev = link.poll(-1)) {
        handle(*ev);
        if (++n >= config_.maxEventsPerServe) break;
    }
    tick(now);
    flush(link);
    link.flush();
}

}  // namespace qb::server
