/*
 * Routes chat requests among the peers of a realm and delivers messages, join and leave notes,
 * status updates and private texts through the host. A published message is not sent at once: it
 * waits in its channel's batch, and pending_ points to that channel. The batch goes out when
 * another channel is published to, when it is full, when other requests or replies must follow it,
 * or on flush(). Realms and channels appear on first use and go when empty, so pending_ has to be
 * cleared before a channel is erased.
 */
#include "services/realtime/ChatService.h"

#include <algorithm>
#include <set>

#include "platform/realtime/wire/WireText.h"
#include "platform/text/Text.h"

namespace qb::server {

using namespace qb::wire;

namespace {
// The newline keeps app "a" version "12" apart from app "a1" version "2".
std::string realmKey(const ServerPeer& p) { return p.appId + '\n' + p.appVersion; }
}  // namespace

ChatRealm& ChatService::realmOf(const ServerPeer& peer) {
    std::string key = realmKey(peer);
    auto it = realms_.find(key);
    if (it == realms_.end()) it = realms_.emplace(key, std::make_unique<ChatRealm>()).first;
    return *it->second;
}

// Stores the peer's address, so the peer must stay in place and keep its user id until remove().
// One user id may have several connections.
void ChatService::welcome(ServerPeer& peer) { realmOf(peer).users.emplace(peer.userId, &peer); }

void ChatService::remove(ServerPeer& peer) {
    // The waiting batch may be for a channel this peer is leaving; it goes out while the peer
    // still counts as a subscriber.
    flushAll();
    // A copy of the list is passed because unsubscribe erases from peer.channels while it walks
    // the names.
    unsubscribe(peer, std::vector<std::string>(peer.channels), false);
    auto it = realms_.find(realmKey(peer));
    if (it == realms_.end()) return;
    ChatRealm& realm = *it->second;
    // Other connections may share the user id, so only the entry with this very peer is erased.
    for (auto u = realm.users.lower_bound(peer.userId); u != realm.users.end() && u->first == peer.userId; ++u)
        if (u->second == &peer) {
            realm.users.erase(u);
            break;
        }
    if (realm.users.empty() && realm.channels.empty()) realms_.erase(it);
}

void ChatService::handle(ServerPeer& peer, Msg kind, WireReader& r) {
    // Publish is left out so that consecutive messages can gather; publish() flushes by itself
    // where order demands it.
    if (kind != Msg::Publish) flushAll();
    switch (kind) {
        case Msg::Subscribe: return subscribe(peer, r);
        case Msg::Unsubscribe: {
            NamesRecord m;
            if (!decode(r, m, kMaxChannelsPerRequest, kMaxName)) return host_.fault(peer, r.reason());
            return unsubscribe(peer, m.names, true);
        }
        case Msg::Publish: return publish(peer, r);
        case Msg::SetStatus: return setStatus(peer, r);
        case Msg::SendPrivate: return sendPrivate(peer, r);
        default: return host_.fault(peer, "not a chat service message");
    }
}

// Answers with one result per name, in the order asked. A name already held counts as success and
// is not joined twice; once the peer is at its channel limit, new names get false while the others
// are still answered.
void ChatService::subscribe(ServerPeer& peer, WireReader& r) {
    NamesRecord m;
    if (!decode(r, m, kMaxChannelsPerRequest, kMaxName)) return host_.fault(peer, r.reason());
    ChatRealm& realm = realmOf(peer);
    SubscribedRecord reply;
    for (const std::string& name : m.names) {
        reply.channels.push_back(name);
        if (std::find(peer.channels.begin(), peer.channels.end(), name) != peer.channels.end()) {
            reply.results.push_back(true);
            continue;
        }
        if (peer.channels.size() >= kMaxChannelsPerUser) {
            reply.results.push_back(false);
            continue;
        }
        auto it = realm.channels.find(name);
        if (it == realm.channels.end()) {
            auto ch = std::make_unique<ChatChannel>();
            ch->name = name;
            it = realm.channels.emplace(name, std::move(ch)).first;
        }
        ChatChannel& ch = *it->second;
        // Announced before the peer is added, so the others hear of the newcomer and the newcomer
        // does not hear of itself.
        host_.postAll(ch.subscribers, host_.stage(encode(Msg::UserSubscribed, UserChannelRecord{name, peer.userId})));
        ch.subscribers.push_back(&peer);
        peer.channels.push_back(name);
        reply.results.push_back(true);
    }
    host_.post(peer, encode(reply));
}

// Names the peer does not hold are skipped and left out of the reply. Callers must flush first: a
// channel left without subscribers is erased here, and pending_ would otherwise still point to it.
void ChatService::unsubscribe(ServerPeer& peer, const std::vector<std::string>& names, bool reply) {
    auto realmIt = realms_.find(realmKey(peer));
    NamesRecord done;
    for (const std::string& name : names) {
        auto mine = std::find(peer.channels.begin(), peer.channels.end(), name);
        if (mine == peer.channels.end()) continue;
        peer.channels.erase(mine);
        done.names.push_back(name);
        if (realmIt == realms_.end()) continue;
        ChatRealm& realm = *realmIt->second;
        auto it = realm.channels.find(name);
        if (it == realm.channels.end()) continue;
        ChatChannel& ch = *it->second;
        // Taken out before the note is posted, so it reaches only those who stay.
        std::erase(ch.subscribers, &peer);
        host_.postAll(ch.subscribers, host_.stage(encode(Msg::UserUnsubscribed, UserChannelRecord{name, peer.userId})));
        if (ch.subscribers.empty()) realm.channels.erase(it);
    }
    if (reply) host_.post(peer, encode(Msg::Unsubscribed, done));
}

void ChatService::publish(ServerPeer& peer, WireReader& r) {
    PublishRecord m;
    if (!decode(r, m)) return host_.fault(peer, r.reason());
    if (!isValidName(m.channel, kMaxName)) return host_.fault(peer, "bad channel name");
    ChatRealm& realm = realmOf(peer);
    auto it = realm.channels.find(m.channel);
    if (it == realm.channels.end() ||
        std::find(peer.channels.begin(), peer.channels.end(), m.channel) == peer.channels.end()) {
        // Sends earlier messages first, so the error does not overtake them.
        flushAll();
        host_.post(peer, encode(OpFailed{Msg::Publish, 1, "not subscribed to '" + m.channel + "'"}));
        return;
    }
    if (!spend(peer, Msg::Publish, m.text.size())) return;
    // Only consecutive messages of one channel share a batch, so at most one batch waits.
    ChatChannel& ch = *it->second;
    if (pending_ && pending_ != &ch) flushAll();
    pending_ = &ch;
    // A sender id of 6 bytes and a text of 100 count as 110. The check below comes before the
    // message is added, so a full batch leaves and this message opens the next one, with pending_
    // still on the same channel.
    const std::size_t add = 4 + peer.userId.size() + m.text.size();
    if (ch.pending.texts.size() >= kMaxBatchMessages || ch.pendingBytes + add > kMaxMessage - kMaxName - 16) flushChannel(ch);
    ch.pending.senders.push_back(peer.userId);
    ch.pending.texts.push_back(std::move(m.text));
    ch.pendingBytes += add;
}

// Keeps the status on the peer and tells everyone who shares a channel with it, once each however
// many channels they share. A refused send leaves the old status in place.
void ChatService::setStatus(ServerPeer& peer, WireReader& r) {
    StatusRecord m;
    if (!decode(r, m, Msg::SetStatus)) return host_.fault(peer, r.reason());
    if (!spend(peer, Msg::SetStatus, m.message.size())) return;
    peer.status = m.status;
    peer.hasStatusMessage = m.hasMessage;
    peer.statusMessage = m.message;
    ChatRealm& realm = realmOf(peer);
    std::set<ServerPeer*> mates;
    for (const std::string& name : peer.channels) {
        auto it = realm.channels.find(name);
        if (it == realm.channels.end()) continue;
        for (ServerPeer* p : it->second->subscribers)
            if (p != &peer) mates.insert(p);
    }
    if (mates.empty()) return;
    // The id is set from the connection, whatever the request carried.
    m.user = peer.userId;
    PeerHost::MessageRef note = host_.stage(encode(Msg::StatusUpdate, m));
    // In subscription order of the channels, not pointer order, so runs replay alike.
    std::vector<ServerPeer*> ordered;
    for (const std::string& name : peer.channels) {
        auto it = realm.channels.find(name);
        if (it == realm.channels.end()) continue;
        // erase returns 1 only the first time a peer is met, which drops repeats; the sender was
        // never in the set.
        for (ServerPeer* p : it->second->subscribers)
            if (mates.erase(p)) ordered.push_back(p);
    }
    for (ServerPeer* p : ordered) host_.post(*p, note);
}

// Delivers to every connection of the named user and gives the sender a copy too. The budget is
// charged before the user is looked up, so a text to someone offline costs as much.
void ChatService::sendPrivate(ServerPeer& peer, WireReader& r) {
    PrivateRecord m;
    if (!decode(r, m, Msg::SendPrivate)) return host_.fault(peer, r.reason());
    if (!isValidName(m.user, kMaxName)) return host_.fault(peer, "bad user id");
    if (!spend(peer, Msg::SendPrivate, m.text.size())) return;
    ChatRealm& realm = realmOf(peer);
    auto range = realm.users.equal_range(m.user);
    if (range.first == range.second) {
        host_.post(peer, encode(OpFailed{Msg::SendPrivate, 1, "user '" + m.user + "' is not online"}));
        return;
    }
    PeerHost::MessageRef out = host_.stage(encode(Msg::PrivateDelivery, PrivateRecord{peer.userId, m.user, m.text}));
    bool echoed = false;
    for (auto it = range.first; it != range.second; ++it) {
        host_.post(*it->second, out);
        echoed = echoed || it->second == &peer;
    }
    // A sender writing to its own user id has already had its copy in the loop.
    if (!echoed) host_.post(peer, out);
}

bool ChatService::spend(ServerPeer& peer, Msg op, std::size_t textBytes) {
    const double now = host_.now();
    // With rate 2 and burst 10, a budget of 3 grows to 6 after 1.5 seconds. A text of 2500 bytes
    // then costs 1 + 2 = 3, as only whole kilobytes count, and leaves 3.
    peer.chatBudget = std::min(burst_, peer.chatBudget + std::max(0.0, now - peer.chatBudgetAt) * rate_);
    peer.chatBudgetAt = now;
    const double cost = 1.0 + static_cast<double>(textBytes / 1024);
    if (peer.chatBudget >= cost) {
        peer.chatBudget -= cost;
        peer.chatRefusing = false;
        return true;
    }
    host_.countChatRefused();
    if (!peer.chatRefusing) {
        // Told once per run: a flood of refusals would only be a flood the other way.
        peer.chatRefusing = true;
        host_.log().warn("peer {} (chat {}): sends too fast, {} refused until its budget refills", peer.id, text::logSafe(peer.userId),
                         toString(op));
        flushAll();
        host_.post(peer, encode(OpFailed{op, 2, "sending too fast: wait a moment and send again"}));
    }
    return false;
}

// Posts to the subscribers of this moment, so it must run before the list changes. Three messages
// to four subscribers count as 12 deliveries. Leaves pending_ alone, which publish() relies on.
void ChatService::flushChannel(ChatChannel& ch) {
    if (ch.pending.texts.empty()) return;
    ch.pending.channel = ch.name;
    host_.postAll(ch.subscribers, host_.stage(encode(ch.pending)));
    host_.countDeliveries(ch.pending.texts.size() * ch.subscribers.size());
    ch.pending.senders.clear();
    ch.pending.texts.clear();
    ch.pendingBytes = 0;
}

void ChatService::flushAll() {
    if (pending_) flushChannel(*pending_);
    pending_ = nullptr;
}

void ChatService::flush() { flushAll(); }

std::size_t ChatService::channelCount() const {
    std::size_t n = 0;
    for (auto& [key, realm] : realms_) n += realm->channels.size();
    return n;
}

}  // namespace qb::server
