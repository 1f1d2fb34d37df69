#include "platform/realtime/wire/LoopbackNetwork.h"

#include <algorithm>
#include <deque>
#include <map>
#include <queue>
#include <random>
#include <unordered_map>

namespace qb::wire {

namespace {

enum class ItemKind : std::uint8_t { Open, Data, Close };

struct Item {
    std::uint64_t seq = 0;
    ItemKind kind = ItemKind::Data;
    std::shared_ptr<std::vector<std::uint8_t>> data;  // copies and shared sends point at one buffer
};

// One direction of a connection as its receiver sees it.
struct Stream {
    std::uint64_t nextSend = 0;
    std::uint64_t expect = 0;
    std::map<std::uint64_t, Item> early;  // arrived ahead of a gap
};

struct Conn {
    PeerId id = 0;
    std::string label;
    Stream up;    // client -> server
    Stream down;  // server -> client
    bool clientOpen = true;     // the client end exists and has not closed
    bool serverOpen = false;    // the server knows the peer and has not let it go
    bool serverGone = false;    // the server closed it or saw it close
    bool silent = false;        // cut, or the client vanished
    double silentSince = 0;
    std::deque<LinkEvent> clientInbox;
};

struct Transit {
    double at = 0;
    std::uint64_t order = 0;
    PeerId conn = 0;
    bool toServer = true;
    Item item;
};
struct TransitLater {
    bool operator()(const Transit& a, const Transit& b) const {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
};

}  // namespace

struct LoopbackNetwork::Hub {
    explicit Hub(std::uint64_t seed) : rng(seed) {}

    double now = 0;
    std::mt19937_64 rng;
    LoopbackFaults faults;
    std::map<std::string, LoopbackFaults, std::less<>> labelFaults;
    std::map<std::string, double, std::less<>> outageUntil;  // label -> end of its outage
    std::unordered_map<PeerId, Conn> conns;
    std::priority_queue<Transit, std::vector<Transit>, TransitLater> inFlight;
    std::uint64_t order = 0;
    PeerId nextId = 1;
    std::deque<ServerEvent> serverInbox;
    LoopbackStats stats;
    bool needScan = false;  // some connection is silent or waits to be swept

    const LoopbackFaults& faultsOf(const Conn& c) const {
        auto it = labelFaults.find(c.label);
        return it == labelFaults.end() ? faults : it->second;
    }

    double draw() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

    // The end of the outage of this connection's label, or 0.
    double outageEnd(const Conn& c) const {
        if (outageUntil.empty()) return 0;
        auto it = outageUntil.find(c.label);
        return it == outageUntil.end() || it->second <= now ? 0 : it->second;
    }

    // The one place where the wire's faults are decided.
    void transmit(Conn& c, bool toServer, ItemKind kind, std::shared_ptr<std::vector<std::uint8_t>> data) {
        Stream& s = toServer ? c.up : c.down;
        Item item{s.nextSend++, kind, std::move(data)};
        ++stats.packets;
        stats.bytes += item.data ? item.data->size() : 0;
        if (c.silent) {
            ++stats.cutDropped;
            return;
        }
        const LoopbackFaults& f = faultsOf(c);
        double at = now + f.latency;
        if (f.jitter > 0) at += draw() * f.jitter;
        if (f.loss > 0) {
            // A reliable channel sends again until a copy gets through; cap the tries so that
            // a loss of 1.0 still ends.
            for (int tries = 0; tries < 16 && draw() < f.loss; ++tries) {
                ++stats.lost;
                ++stats.packets;
                at += f.resendDelay;
            }
        }
        if (const double end = outageEnd(c); end > 0) at = std::max(at, end + f.latency);
        if (f.duplicate > 0 && draw() < f.duplicate) {
            ++stats.duplicated;
            ++stats.packets;
            double copyAt = at + (f.jitter > 0 ? draw() * f.jitter : 0.0);
            schedule(copyAt, c.id, toServer, item);
        }
        schedule(at, c.id, toServer, std::move(item));
    }

    void schedule(double at, PeerId conn, bool toServer, Item item) {
        if (at <= now && inFlight.empty()) {
            arrive(conn, toServer, std::move(item));
            return;
        }
        inFlight.push(Transit{at, order++, conn, toServer, std::move(item)});
    }

    // Moves every transmission that is due into its receiver.
    void pump() {
        while (!inFlight.empty() && inFlight.top().at <= now) {
            Transit t = std::move(const_cast<Transit&>(inFlight.top()));
            inFlight.pop();
            if (auto it = conns.find(t.conn); it != conns.end()) {
                // Under way when the outage began: it gets through once the link is back.
                if (const double end = outageEnd(it->second); end > 0) {
                    t.at = end + faultsOf(it->second).latency;
                    t.order = order++;
                    inFlight.push(std::move(t));
                    continue;
                }
            }
            arrive(t.conn, t.toServer, std::move(t.item));
        }
        expire();
    }

    void arrive(PeerId id, bool toServer, Item item) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        Conn& c = it->second;
        if (c.silent) {
            ++stats.cutDropped;
            return;
        }
        Stream& s = toServer ? c.up : c.down;
        if (item.seq < s.expect || s.early.count(item.seq)) {
            ++stats.duplicatesDropped;
            return;
        }
        if (item.seq > s.expect) {
            s.early.emplace(item.seq, std::move(item));
            return;
        }
        deliver(c, toServer, std::move(item));
        ++s.expect;
        for (auto e = s.early.find(s.expect); e != s.early.end(); e = s.early.find(s.expect)) {
            Item next = std::move(e->second);
            s.early.erase(e);
            deliver(c, toServer, std::move(next));
            ++s.expect;
        }
    }

    void deliver(Conn& c, bool toServer, Item item) {
        if (toServer) {
            if (c.serverGone) return;
            switch (item.kind) {
                case ItemKind::Open:
                    c.serverOpen = true;
                    // The label stands for the machine: links of one label share an address.
                    serverInbox.push_back({ServerEvent::Kind::Connected, c.id, {}, "loopback:" + c.label, CloseReason::None,
                                           "loopback:" + c.label});
                    transmit(c, false, ItemKind::Open, {});
                    break;
                case ItemKind::Data:
                    if (c.serverOpen) {
                        // The buffer is moved out unless a duplicate still points at it.
                        std::vector<std::uint8_t> bytes = item.data.use_count() == 1 ? std::move(*item.data) : *item.data;
                        serverInbox.push_back({ServerEvent::Kind::Data, c.id, std::move(bytes), {}, CloseReason::None});
                    }
                    break;
                case ItemKind::Close:
                    if (c.serverOpen) serverInbox.push_back({ServerEvent::Kind::Closed, c.id, {}, {}, CloseReason::RemoteClose});
                    c.serverOpen = false;
                    c.serverGone = true;
                    needScan = true;
                    break;
            }
        } else {
            if (!c.clientOpen) return;
            switch (item.kind) {
                case ItemKind::Open: c.clientInbox.push_back({LinkEvent::Kind::Connected, {}, CloseReason::None}); break;
                case ItemKind::Data: c.clientInbox.push_back({LinkEvent::Kind::Data, std::move(item.data), CloseReason::None}); break;
                case ItemKind::Close:
                    c.clientInbox.push_back({LinkEvent::Kind::Closed, {}, CloseReason::RemoteClose});
                    c.clientOpen = false;
                    needScan = true;
                    break;
            }
        }
    }

    // Silent links close on both live sides once the timeout has passed.
    void expire() {
        if (!needScan) return;
        needScan = false;
        std::vector<PeerId> done;
        for (auto& [id, c] : conns) {
            if (c.silent && (c.clientOpen || !c.serverGone)) needScan = true;
            if (!c.silent || now < c.silentSince + faultsOf(c).timeout) continue;
            if (c.serverOpen && !c.serverGone)
                serverInbox.push_back({ServerEvent::Kind::Closed, c.id, {}, {}, CloseReason::Timeout});
            c.serverOpen = false;
            c.serverGone = true;
            if (c.clientOpen) c.clientInbox.push_back({LinkEvent::Kind::Closed, {}, CloseReason::Timeout});
            c.clientOpen = false;
        }
        for (auto& [id, c] : conns)
            if (!c.clientOpen && c.serverGone) {
                if (c.clientInbox.empty()) done.push_back(id);
                else needScan = true;
            }
        for (PeerId id : done) conns.erase(id);
    }
};

namespace {

class LoopbackClientLink final : public ClientLink {
public:
    LoopbackClientLink(std::weak_ptr<LoopbackNetwork::Hub> hub, PeerId id) : hub_(std::move(hub)), id_(id) {}

    ~LoopbackClientLink() override {
        // A link dropped without close() is a peer that vanished: the server only learns of it
        // by the timeout.
        auto hub = hub_.lock();
        if (!hub) return;
        auto it = hub->conns.find(id_);
        if (it == hub->conns.end()) return;
        Conn& c = it->second;
        if (c.clientOpen && !closing_ && !c.silent) {
            c.silent = true;
            c.silentSince = hub->now;
        }
        c.clientOpen = false;
        hub->needScan = true;
        c.clientInbox.clear();
    }

    void send(std::vector<std::uint8_t> packet) override {
        auto hub = hub_.lock();
        if (!hub || closing_) return;
        auto it = hub->conns.find(id_);
        if (it == hub->conns.end() || !it->second.clientOpen) return;
        hub->transmit(it->second, true, ItemKind::Data, std::make_shared<std::vector<std::uint8_t>>(std::move(packet)));
    }

    std::optional<LinkEvent> poll() override {
        auto hub = hub_.lock();
        if (!hub) {
            if (reported_) return std::nullopt;
            reported_ = true;
            return LinkEvent{LinkEvent::Kind::Closed, {}, CloseReason::RemoteClose};
        }
        hub->pump();
        auto it = hub->conns.find(id_);
        if (it == hub->conns.end()) {
            if (reported_) return std::nullopt;
            reported_ = true;
            return LinkEvent{LinkEvent::Kind::Closed, {}, closing_ ? CloseReason::LocalClose : CloseReason::RemoteClose};
        }
        Conn& c = it->second;
        if (c.clientInbox.empty()) {
            if (closing_ && !reported_) {
                reported_ = true;
                c.clientOpen = false;
                hub->needScan = true;
                return LinkEvent{LinkEvent::Kind::Closed, {}, CloseReason::LocalClose};
            }
            return std::nullopt;
        }
        LinkEvent ev = std::move(c.clientInbox.front());
        c.clientInbox.pop_front();
        if (ev.kind == LinkEvent::Kind::Closed) reported_ = true;
        return ev;
    }

    void flush() override {}

    void close() override {
        auto hub = hub_.lock();
        if (!hub || closing_) return;
        closing_ = true;
        auto it = hub->conns.find(id_);
        if (it == hub->conns.end()) return;
        Conn& c = it->second;
        if (c.clientOpen) hub->transmit(c, true, ItemKind::Close, {});
        // Nothing that arrives after a close reaches the owner; the link reports its own close.
        c.clientOpen = false;
        hub->needScan = true;
        c.clientInbox.clear();
    }

private:
    std::weak_ptr<LoopbackNetwork::Hub> hub_;
    PeerId id_;
    bool closing_ = false;
    bool reported_ = false;
};

class LoopbackServerLink final : public ServerLink {
public:
    explicit LoopbackServerLink(LoopbackNetwork::Hub& hub) : hub_(hub) {}

    void send(PeerId peer, std::vector<std::uint8_t> packet) override {
        auto it = hub_.conns.find(peer);
        if (it == hub_.conns.end() || !it->second.serverOpen) return;
        hub_.transmit(it->second, false, ItemKind::Data, std::make_shared<std::vector<std::uint8_t>>(std::move(packet)));
    }

    void sendShared(const std::vector<PeerId>& peers, const std::vector<std::uint8_t>& packet) override {
        auto shared = std::make_shared<std::vector<std::uint8_t>>(packet);
        for (PeerId peer : peers) {
            auto it = hub_.conns.find(peer);
            if (it != hub_.conns.end() && it->second.serverOpen) hub_.transmit(it->second, false, ItemKind::Data, shared);
        }
    }

    void close(PeerId peer) override {
        auto it = hub_.conns.find(peer);
        if (it == hub_.conns.end() || !it->second.serverOpen) return;
        Conn& c = it->second;
        hub_.transmit(c, false, ItemKind::Close, {});
        c.serverOpen = false;
        c.serverGone = true;
        hub_.needScan = true;
    }

    std::optional<ServerEvent> poll(int) override {
        hub_.pump();
        if (hub_.serverInbox.empty()) return std::nullopt;
        ServerEvent ev = std::move(hub_.serverInbox.front());
        hub_.serverInbox.pop_front();
        return ev;
    }

    void flush() override {}

private:
    LoopbackNetwork::Hub& hub_;
};

}  // namespace

LoopbackNetwork::LoopbackNetwork(std::uint64_t seed) : hub_(std::make_shared<Hub>(seed)) {}

LoopbackNetwork::~LoopbackNetwork() = default;

void LoopbackNetwork::setFaults(const LoopbackFaults& faults) { hub_->faults = faults; }

void LoopbackNetwork::setFaults(std::string_view label, const LoopbackFaults& faults) {
    hub_->labelFaults[std::string(label)] = faults;
}

std::unique_ptr<ClientLink> LoopbackNetwork::connect(std::string label) {
    PeerId id = hub_->nextId++;
    Conn& c = hub_->conns[id];
    c.id = id;
    c.label = std::move(label);
    hub_->transmit(c, true, ItemKind::Open, {});
    return std::make_unique<LoopbackClientLink>(hub_, id);
}

ServerLink& LoopbackNetwork::server() {
    if (!server_) server_ = std::make_unique<LoopbackServerLink>(*hub_);
    return *server_;
}

void LoopbackNetwork::advance(double dt) {
    if (dt > 0) hub_->now += dt;
    hub_->pump();
}

double LoopbackNetwork::now() const { return hub_->now; }

void LoopbackNetwork::cutOff(std::string_view label) {
    for (auto& [id, c] : hub_->conns)
        if (c.label == label && !c.silent) {
            c.silent = true;
            hub_->needScan = true;
            c.silentSince = hub_->now;
        }
}

void LoopbackNetwork::outage(std::string_view label, double seconds) {
    if (!(seconds > 0)) return;
    double& until = hub_->outageUntil[std::string(label)];
    until = std::max(until, hub_->now + seconds);
}

std::size_t LoopbackNetwork::openConnections() const {
    std::size_t n = 0;
    for (auto& [id, c] : hub_->conns) n += c.serverOpen ? 1 : 0;
    return n;
}

const LoopbackStats& LoopbackNetwork::stats() const { return hub_->stats; }

}  // namespace qb::wire
