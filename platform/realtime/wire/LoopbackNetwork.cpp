#include "platform/realtime/wire/LoopbackNetwork.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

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

// What the client end of a connection reads: all that a poll's answer depends on.
struct ClientSide {
    bool open = true;  // the client end exists and has not closed
    std::deque<LinkEvent> inbox;
};

struct LinkState;

struct Conn {
    PeerId id = 0;
    LinkState* owner = nullptr;  // the client link's state while the link is there
    std::string label;
    Stream up;    // client -> server
    Stream down;  // server -> client
    ClientSide client;
    bool serverOpen = false;    // the server knows the peer and has not let it go
    bool serverGone = false;    // the server closed it or saw it close
    bool silent = false;        // cut, or the client vanished
    double silentSince = 0;
};

// A client link's own state, shared with the operations it left for later while frames ran
// side by side.
struct LinkState {
    PeerId id = 0;  // 0 until a connect left for later is applied
    // The connection while the network keeps it: a link's every call goes to it, most of them
    // to find nothing waiting, so it is not looked up by id each time.
    Conn* conn = nullptr;
    bool closing = false;
    bool reported = false;
    std::uint64_t connectedInRound = 0;  // the side-by-side round whose frames made it
    // The link's view of its client side in one round: what its polls answer from.
    std::uint64_t viewRound = 0;
    bool viewExists = false;
    ClientSide view;
};

// What a poll answered, to compare with the answer the same call gives in its App's turn. The
// bytes by their buffer only: a packet the server sent to many is one buffer in every inbox,
// and a copy of the event on every frame thread would fight over its one count of owners.
struct Answer {
    bool given = false;
    LinkEvent::Kind kind = LinkEvent::Kind::Data;
    CloseReason reason = CloseReason::None;
    const void* bytes = nullptr;

    static Answer of(const std::optional<LinkEvent>& e) {
        return e ? Answer{true, e->kind, e->reason, e->data.get()} : Answer{};
    }
    bool operator==(const Answer&) const = default;
};

// One call of a client link, as it is applied later in its App's turn.
struct Op {
    enum class Kind : std::uint8_t { Connect, Send, Close, Drop, Poll } kind = Kind::Send;
    std::shared_ptr<LinkState> link;
    std::string label;                                // Connect
    std::shared_ptr<std::vector<std::uint8_t>> data;  // Send
    bool closing = false, reported = false;           // Drop, Poll: the link's flags as it ran
    Answer answered;                                  // Poll: what the App was given
};

// A cache line of its own: the lanes' threads write their lanes all through the frames.
struct alignas(64) Lane {
    std::vector<Op> ops;        // touched by the lane's thread only, until it is done
    std::atomic<bool> done{false};
    bool live = false;          // in turn: its calls go to the network at once (its thread's)
};

// The answer a poll gives from a client side (null: the connection is gone), after the pump.
std::optional<LinkEvent> take(ClientSide* c, bool closing, bool& reported, bool& needScan) {
    if (!c) {
        if (reported) return std::nullopt;
        reported = true;
        return LinkEvent{LinkEvent::Kind::Closed, {}, closing ? CloseReason::LocalClose : CloseReason::RemoteClose};
    }
    if (c->inbox.empty()) {
        if (closing && !reported) {
            reported = true;
            c->open = false;
            needScan = true;
            return LinkEvent{LinkEvent::Kind::Closed, {}, CloseReason::LocalClose};
        }
        return std::nullopt;
    }
    LinkEvent ev = std::move(c->inbox.front());
    c->inbox.pop_front();
    if (ev.kind == LinkEvent::Kind::Closed) reported = true;
    return ev;
}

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

    // The network was destroyed: its links hear nothing more and their calls go nowhere. The
    // links keep the hub itself, so that their every call needs no count of its owners taken
    // and given back (from every frame thread at once, on one shared count).
    std::atomic<bool> gone{false};

    // Every call from outside holds it, shared where it only reads: the Apps' frames may run on
    // several threads. A lane that keeps its calls does not take it (see beginFrames). On a
    // cache line apart from what every call of every lane reads.
    alignas(64) std::shared_mutex mutex;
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
        // FNV-1a over what arrives where and when, in its order.
        const std::uint64_t fields[] = {c.id, toServer ? 1u : 0u, item.seq, static_cast<std::uint64_t>(item.kind),
                                        static_cast<std::uint64_t>(std::llround(now * 1e6))};
        for (std::uint64_t f : fields) stats.trail = (stats.trail ^ f) * 0x100000001B3ull;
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
            if (!c.client.open) return;
            switch (item.kind) {
                case ItemKind::Open: c.client.inbox.push_back({LinkEvent::Kind::Connected, {}, CloseReason::None}); break;
                case ItemKind::Data: c.client.inbox.push_back({LinkEvent::Kind::Data, std::move(item.data), CloseReason::None}); break;
                case ItemKind::Close:
                    c.client.inbox.push_back({LinkEvent::Kind::Closed, {}, CloseReason::RemoteClose});
                    c.client.open = false;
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
            if (c.silent && (c.client.open || !c.serverGone)) needScan = true;
            if (!c.silent || now < c.silentSince + faultsOf(c).timeout) continue;
            if (c.serverOpen && !c.serverGone)
                serverInbox.push_back({ServerEvent::Kind::Closed, c.id, {}, {}, CloseReason::Timeout});
            c.serverOpen = false;
            c.serverGone = true;
            if (c.client.open) c.client.inbox.push_back({LinkEvent::Kind::Closed, {}, CloseReason::Timeout});
            c.client.open = false;
        }
        for (auto& [id, c] : conns)
            if (!c.client.open && c.serverGone) {
                if (c.client.inbox.empty()) done.push_back(id);
                else needScan = true;
            }
        for (PeerId id : done) {
            auto it = conns.find(id);
            if (it->second.owner) it->second.owner->conn = nullptr;
            conns.erase(it);
        }
    }

    // ------------------------------------------------------------------------------------------
    // The client links' calls as one thread running every App in turn makes them.

    void connectNow(LinkState& s, std::string label) {
        PeerId id = nextId++;
        Conn& c = conns[id];
        c.id = id;
        c.label = std::move(label);
        c.owner = &s;
        s.id = id;
        s.conn = &c;
        transmit(c, true, ItemKind::Open, {});
    }

    void sendNow(LinkState& s, std::shared_ptr<std::vector<std::uint8_t>> data) {
        if (!s.conn || !s.conn->client.open) return;
        transmit(*s.conn, true, ItemKind::Data, std::move(data));
    }

    std::optional<LinkEvent> pollNow(LinkState& s, bool closing, bool& reported) {
        pump();
        return take(s.conn ? &s.conn->client : nullptr, closing, reported, needScan);
    }

    void closeNow(LinkState& s) {
        if (!s.conn) return;
        Conn& c = *s.conn;
        if (c.client.open) transmit(c, true, ItemKind::Close, {});
        // Nothing that arrives after a close reaches the owner; the link reports its own close.
        c.client.open = false;
        needScan = true;
        c.client.inbox.clear();
    }

    // A link dropped without close() is a peer that vanished: the server only learns of it by
    // the timeout.
    void dropNow(LinkState& s, bool closing) {
        if (!s.conn) return;
        Conn& c = *s.conn;
        // The link's state may go now; the connection lives on until it is swept.
        c.owner = nullptr;
        s.conn = nullptr;
        if (c.client.open && !closing && !c.silent) {
            c.silent = true;
            c.silentSince = now;
        }
        c.client.open = false;
        needScan = true;
        c.client.inbox.clear();
    }

    // ------------------------------------------------------------------------------------------
    // Frames side by side. Each App's frame is a lane; what its links do is kept in the lane and
    // applied after the frames, lane by lane, so that the wire's random draws, its queues and
    // the connection numbers come out as when the Apps run one after the other. A poll answers
    // from the link's own client side as it stood before the frames: nothing another App does
    // in its frame reaches it (what a client sends reaches only the server, which runs between
    // the frames). The one answer that depends on the wire's draws, the handshake of a link
    // made in this frame, and every call on the network as a whole take the lane's turn: the
    // lanes before it end and are applied, and from then on its calls go to the network at once.

    // Set on one thread between the rounds' frames; read by the lanes' threads during them.
    alignas(64) std::atomic<bool> deferring{false};
    std::uint64_t round = 0;
    std::unique_ptr<Lane[]> lanes;
    std::size_t laneCount = 0, laneRoom = 0;
    std::size_t applied = 0;  // lanes before this one are applied (the last of them may be live)
    alignas(64) std::condition_variable_any laneDone;
    std::atomic<int> waiting{0};  // lanes waiting for their turn
    std::uint64_t mismatches = 0;

    // The lane this thread runs for this hub, while frames run side by side.
    Lane* laneOfCaller(std::size_t* index = nullptr);

    void apply(Op& op) {
        LinkState& s = *op.link;
        switch (op.kind) {
            case Op::Kind::Connect: connectNow(s, std::move(op.label)); break;
            case Op::Kind::Send: sendNow(s, std::move(op.data)); break;
            case Op::Kind::Close: closeNow(s); break;
            case Op::Kind::Drop: dropNow(s, op.closing); break;
            case Op::Kind::Poll: {
                bool reported = op.reported;
                // The answer was given already; the same call now must find the same one, or the
                // reasoning above broke and the run left the order of one App after another.
                if (Answer::of(pollNow(s, op.closing, reported)) != op.answered) ++mismatches;
                break;
            }
        }
    }

    void applyLanes(std::size_t upTo) {
        for (; applied < upTo && applied < laneCount; ++applied) {
            for (Op& op : lanes[applied].ops) apply(op);
            lanes[applied].ops.clear();
        }
    }

    // Waits until every lane before this one has ended, applies them and this lane's own calls;
    // the lane is live from then on.
    void takeTurn(std::unique_lock<std::shared_mutex>& lock, std::size_t index) {
        Lane& lane = lanes[index];
        if (lane.live) return;
        waiting.fetch_add(1);
        laneDone.wait(lock, [&] {
            for (std::size_t k = applied; k < index; ++k)
                if (!lanes[k].done.load()) return false;
            return true;
        });
        waiting.fetch_sub(1);
        applyLanes(index);
        for (Op& op : lane.ops) apply(op);
        lane.ops.clear();
        applied = index;
        lane.live = true;
    }

    // A call on the network as a whole from a lane takes the lane's turn first.
    void turnForCaller(std::unique_lock<std::shared_mutex>& lock) {
        std::size_t index = 0;
        if (Lane* lane = laneOfCaller(&index); lane && !lane->live) takeTurn(lock, index);
    }

    // The lane that keeps the caller's calls; null when they go to the network at once.
    Lane* keepingLane(std::size_t* index = nullptr) {
        Lane* lane = laneOfCaller(index);
        return lane && !lane->live ? lane : nullptr;
    }

    // A link's view of its client side as it stands now, for the polls of this round. Made for
    // every link that has a connection when the frames begin, on the stepping thread: during the
    // frames a lane that is in turn may pump the wire and so change any connection, and a view
    // made then would need the lock that every lane's thread would take in every frame.
    void makeView(LinkState& s) {
        s.viewRound = round;
        s.viewExists = s.conn != nullptr;
        // Kept storage: this runs for every link in every frame, and inboxes are mostly empty.
        s.view.open = s.viewExists && s.conn->client.open;
        if (s.viewExists) s.view.inbox.assign(s.conn->client.inbox.begin(), s.conn->client.inbox.end());
        else s.view.inbox.clear();
    }
    void makeViews() {
        for (auto& [id, c] : conns)
            if (c.owner) makeView(*c.owner);
    }
    // A link without a view of this round had no connection when the frames began, or was made
    // in them (its polls then take the lane's turn and go to the network at once).
    static void ensureView(LinkState& s, std::uint64_t round) {
        if (s.viewRound == round) return;
        s.viewRound = round;
        s.viewExists = false;
        s.view.open = false;
        s.view.inbox.clear();
    }
};

namespace {
struct LaneTag {
    const LoopbackNetwork::Hub* hub;
    std::size_t lane;
};
thread_local std::vector<LaneTag> tlsLanes;
}  // namespace

Lane* LoopbackNetwork::Hub::laneOfCaller(std::size_t* index) {
    if (!deferring.load(std::memory_order_acquire)) return nullptr;
    for (const LaneTag& t : tlsLanes)
        if (t.hub == this && t.lane < laneCount) {
            if (index) *index = t.lane;
            return &lanes[t.lane];
        }
    return nullptr;
}

namespace {

using Lock = std::unique_lock<std::shared_mutex>;
using ReadLock = std::shared_lock<std::shared_mutex>;

class LoopbackClientLink final : public ClientLink {
public:
    LoopbackClientLink(std::shared_ptr<LoopbackNetwork::Hub> hub, std::shared_ptr<LinkState> state)
        : hub_(std::move(hub)), s_(std::move(state)) {}

    ~LoopbackClientLink() override {
        LoopbackNetwork::Hub* hub = live();
        if (!hub) return;
        if (Lane* lane = hub->keepingLane()) {
            lane->ops.push_back({Op::Kind::Drop, s_, {}, {}, s_->closing, s_->reported, {}});
            return;
        }
        Lock lock(hub->mutex);
        hub->dropNow(*s_, s_->closing);
    }

    void send(std::vector<std::uint8_t> packet) override {
        LoopbackNetwork::Hub* hub = live();
        if (!hub || s_->closing) return;
        auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(packet));
        if (Lane* lane = hub->keepingLane()) {
            lane->ops.push_back({Op::Kind::Send, s_, {}, std::move(data), false, false, {}});
            return;
        }
        Lock lock(hub->mutex);
        hub->sendNow(*s_, std::move(data));
    }

    std::optional<LinkEvent> poll() override {
        LoopbackNetwork::Hub* hub = live();
        if (!hub) {
            if (s_->reported) return std::nullopt;
            s_->reported = true;
            return LinkEvent{LinkEvent::Kind::Closed, {}, CloseReason::RemoteClose};
        }
        std::size_t index = 0;
        if (Lane* lane = hub->keepingLane(&index)) {
            if (s_->connectedInRound == hub->round) {
                // A link made in this frame hears its handshake now or later as the wire's draws
                // decide: the lane takes its turn.
                Lock lock(hub->mutex);
                hub->takeTurn(lock, index);
                return hub->pollNow(*s_, s_->closing, s_->reported);
            }
            LoopbackNetwork::Hub::ensureView(*s_, hub->round);
            lane->ops.push_back({Op::Kind::Poll, s_, {}, {}, s_->closing, s_->reported, {}});
            bool scan = false;
            Op& op = lane->ops.back();
            auto answer = take(s_->viewExists ? &s_->view : nullptr, s_->closing, s_->reported, scan);
            op.answered = Answer::of(answer);
            return answer;
        }
        Lock lock(hub->mutex);
        return hub->pollNow(*s_, s_->closing, s_->reported);
    }

    void flush() override {}

    void close() override {
        LoopbackNetwork::Hub* hub = live();
        if (!hub || s_->closing) return;
        s_->closing = true;
        if (Lane* lane = hub->keepingLane()) {
            if (s_->connectedInRound != hub->round) {
                LoopbackNetwork::Hub::ensureView(*s_, hub->round);
                s_->view.open = false;
                s_->view.inbox.clear();
            }
            lane->ops.push_back({Op::Kind::Close, s_, {}, {}, true, s_->reported, {}});
            return;
        }
        Lock lock(hub->mutex);
        hub->closeNow(*s_);
    }

private:
    LoopbackNetwork::Hub* live() const { return hub_->gone.load(std::memory_order_acquire) ? nullptr : hub_.get(); }

    std::shared_ptr<LoopbackNetwork::Hub> hub_;
    std::shared_ptr<LinkState> s_;
};

class LoopbackServerLink final : public ServerLink {
public:
    explicit LoopbackServerLink(LoopbackNetwork::Hub& hub) : hub_(hub) {}

    void send(PeerId peer, std::vector<std::uint8_t> packet) override {
        Lock lock(hub_.mutex);
        hub_.turnForCaller(lock);
        auto it = hub_.conns.find(peer);
        if (it == hub_.conns.end() || !it->second.serverOpen) return;
        hub_.transmit(it->second, false, ItemKind::Data, std::make_shared<std::vector<std::uint8_t>>(std::move(packet)));
    }

    void sendShared(const std::vector<PeerId>& peers, const std::vector<std::uint8_t>& packet) override {
        Lock lock(hub_.mutex);
        hub_.turnForCaller(lock);
        auto shared = std::make_shared<std::vector<std::uint8_t>>(packet);
        for (PeerId peer : peers) {
            auto it = hub_.conns.find(peer);
            if (it != hub_.conns.end() && it->second.serverOpen) hub_.transmit(it->second, false, ItemKind::Data, shared);
        }
    }

    void close(PeerId peer) override {
        Lock lock(hub_.mutex);
        hub_.turnForCaller(lock);
        auto it = hub_.conns.find(peer);
        if (it == hub_.conns.end() || !it->second.serverOpen) return;
        Conn& c = it->second;
        hub_.transmit(c, false, ItemKind::Close, {});
        c.serverOpen = false;
        c.serverGone = true;
        hub_.needScan = true;
    }

    std::optional<ServerEvent> poll(int) override {
        Lock lock(hub_.mutex);
        hub_.turnForCaller(lock);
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

LoopbackNetwork::~LoopbackNetwork() {
    Lock lock(hub_->mutex);
    hub_->gone.store(true, std::memory_order_release);
}

void LoopbackNetwork::setFaults(const LoopbackFaults& faults) {
    Lock lock(hub_->mutex);
    hub_->turnForCaller(lock);
    hub_->faults = faults;
}

void LoopbackNetwork::setFaults(std::string_view label, const LoopbackFaults& faults) {
    Lock lock(hub_->mutex);
    hub_->turnForCaller(lock);
    hub_->labelFaults[std::string(label)] = faults;
}

std::unique_ptr<ClientLink> LoopbackNetwork::connect(std::string label) {
    auto state = std::make_shared<LinkState>();
    if (Lane* lane = hub_->keepingLane()) {
        state->connectedInRound = hub_->round;
        lane->ops.push_back({Op::Kind::Connect, state, std::move(label), {}, false, false, {}});
    } else {
        Lock lock(hub_->mutex);
        hub_->connectNow(*state, std::move(label));
    }
    return std::make_unique<LoopbackClientLink>(hub_, std::move(state));
}

ServerLink& LoopbackNetwork::server() {
    Lock lock(hub_->mutex);
    if (!server_) server_ = std::make_unique<LoopbackServerLink>(*hub_);
    return *server_;
}

void LoopbackNetwork::advance(double dt) {
    Lock lock(hub_->mutex);
    hub_->turnForCaller(lock);
    if (dt > 0) hub_->now += dt;
    hub_->pump();
}

double LoopbackNetwork::now() const {
    ReadLock lock(hub_->mutex);
    return hub_->now;
}

void LoopbackNetwork::cutOff(std::string_view label) {
    Lock lock(hub_->mutex);
    hub_->turnForCaller(lock);
    for (auto& [id, c] : hub_->conns)
        if (c.label == label && !c.silent) {
            c.silent = true;
            hub_->needScan = true;
            c.silentSince = hub_->now;
        }
}

void LoopbackNetwork::outage(std::string_view label, double seconds) {
    if (!(seconds > 0)) return;
    Lock lock(hub_->mutex);
    hub_->turnForCaller(lock);
    double& until = hub_->outageUntil[std::string(label)];
    until = std::max(until, hub_->now + seconds);
}

std::size_t LoopbackNetwork::openConnections() const {
    Lock lock(hub_->mutex);
    hub_->turnForCaller(lock);
    std::size_t n = 0;
    for (auto& [id, c] : hub_->conns) n += c.serverOpen ? 1 : 0;
    return n;
}

LoopbackStats LoopbackNetwork::stats() const {
    Lock lock(hub_->mutex);
    hub_->turnForCaller(lock);
    return hub_->stats;
}

void LoopbackNetwork::beginFrames(std::size_t lanes) {
    Lock lock(hub_->mutex);
    if (hub_->deferring.load()) return;
    ++hub_->round;
    if (lanes > hub_->laneRoom) {
        hub_->lanes = std::make_unique<Lane[]>(lanes);
        hub_->laneRoom = lanes;
    }
    for (std::size_t i = 0; i < lanes; ++i) {
        hub_->lanes[i].ops.clear();
        hub_->lanes[i].done.store(false);
        hub_->lanes[i].live = false;
    }
    hub_->laneCount = lanes;
    hub_->applied = 0;
    hub_->makeViews();
    hub_->deferring.store(true, std::memory_order_release);
}

void LoopbackNetwork::enterLane(std::size_t lane) { tlsLanes.push_back({hub_.get(), lane}); }

void LoopbackNetwork::leaveLane(std::size_t lane) {
    std::erase_if(tlsLanes, [&](const LaneTag& t) { return t.hub == hub_.get() && t.lane == lane; });
    if (lane >= hub_->laneCount) return;
    hub_->lanes[lane].done.store(true);
    // The lock only when a lane waits: it then sleeps in the wait, or sees this lane done.
    if (hub_->waiting.load() > 0) {
        Lock lock(hub_->mutex);
        hub_->laneDone.notify_all();
    }
}

void LoopbackNetwork::endFrames() {
    Lock lock(hub_->mutex);
    if (!hub_->deferring.load()) return;
    hub_->applyLanes(hub_->laneCount);
    hub_->laneCount = 0;
    hub_->applied = 0;
    hub_->deferring.store(false, std::memory_order_release);
}

std::uint64_t LoopbackNetwork::orderMismatches() const {
    ReadLock lock(hub_->mutex);
    return hub_->mismatches;
}

}  // namespace qb::wire
