#pragma once
// Public channels, their messages and the users' online status. Users of one app id and
// version share a realm. Messages published to a channel one after another go out to its
// subscribers as one batch; any other request first sends the batches that wait, so that
// every subscriber sees the events in the order they happened.
//
// Each user sends to others from a budget that refills with time; a send beyond it is
// refused with an error to that user alone, and nobody else hears of it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/realtime/ServerPeer.h"

namespace qb::server {

struct ChatChannel {
    std::string name;
    std::vector<ServerPeer*> subscribers;  // subscription order
    wire::MessagesRecord pending;
    std::size_t pendingBytes = 0;
};

struct ChatRealm {
    std::map<std::string, std::unique_ptr<ChatChannel>, std::less<>> channels;
    std::multimap<std::string, ServerPeer*, std::less<>> users;  // user id -> connections
};

class ChatService {
public:
    ChatService(PeerHost& host, double rate, double burst) : host_(host), rate_(rate), burst_(burst) {}

    void welcome(ServerPeer& peer);
    void handle(ServerPeer& peer, wire::Msg kind, wire::WireReader& r);
    void remove(ServerPeer& peer);
    void flush();

    std::size_t channelCount() const;

private:
    ChatRealm& realmOf(const ServerPeer& peer);
    void flushChannel(ChatChannel& channel);
    void flushAll();
    void subscribe(ServerPeer& peer, wire::WireReader& r);
    void unsubscribe(ServerPeer& peer, const std::vector<std::string>& names, bool reply);
    void publish(ServerPeer& peer, wire::WireReader& r);
    void setStatus(ServerPeer& peer, wire::WireReader& r);
    void sendPrivate(ServerPeer& peer, wire::WireReader& r);
    // Takes the cost of a send from the sender's budget; false (and the sender told) when it
    // does not cover it.
    bool spend(ServerPeer& peer, wire::Msg op, std::size_t textBytes);

    PeerHost& host_;
    double rate_;
    double burst_;
    std::map<std::string, std::unique_ptr<ChatRealm>, std::less<>> realms_;
    ChatChannel* pending_ = nullptr;  // the channel whose batch waits, if any
};

}  // namespace qb::server
