// The server core fed directly: faults counted per peer, out-of-order steps, the hello
// deadline, and one packet per peer per flush however many messages it got.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>

#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"
#include "platform/realtime/wire/WireText.h"
#include "services/realtime/ServerCore.h"

namespace qb::server {
namespace {

using namespace qb::wire;

// Records what the core sends; decodes the kinds of the messages per peer.
struct Output : PeerOutput {
    // Each send adds one entry, so the size of a peer's list counts packets and not the messages
    // inside them.
    std::map<PeerId, std::vector<Bytes>> packets;
    std::vector<PeerId> closed;
    void send(PeerId peer, std::vector<std::uint8_t> packet) override { packets[peer].push_back(std::move(packet)); }
    void close(PeerId peer) override { closed.push_back(peer); }
    void drop(PeerId peer) override {
        // A drop is entered in both lists: closed tells that a connection ended, whichever way,
        // and dropped tells which of those ended by drop.
        closed.push_back(peer);
        dropped.push_back(peer);
    }
    std::vector<PeerId> dropped;
    // The first byte of a message is its kind. Messages come out in the order sent, across packet
    // borders, and a peer that was sent nothing gives an empty list. The lookup uses find because
    // operator[] would add an entry and could not be used in a const method.
    std::vector<Msg> kinds(PeerId peer) const {
        std::vector<Msg> out;
        auto it = packets.find(peer);
        if (it == packets.end()) return out;
        for (const Bytes& p : it->second) {
            PacketReader r(p);
            std::span<const std::uint8_t> m;
            while (r.next(m)) out.push_back(static_cast<Msg>(m[0]));
        }
        return out;
    }
    // The message bodies of one kind sent to a peer.
    std::vector<Bytes> of(PeerId peer, Msg kind) const {
        std::vector<Bytes> out;
        auto it = packets.find(peer);
        if (it == packets.end()) return out;
        // The kind byte is left off, so a body can go straight to decode. Bodies are copied
        // because the span only views the packet being read.
        for (const Bytes& p : it->second) {
            PacketReader r(p);
            std::span<const std::uint8_t> m;
            while (r.next(m))
                if (static_cast<Msg>(m[0]) == kind) out.emplace_back(m.begin() + 1, m.end());
        }
        return out;
    }
};

// Only the first packet the builder made is returned, so the messages given must fit in one. An
// empty list that yields no packet would throw at at(0). Larger loads use PacketBuilder directly
// and feed each packet it returns.
Bytes packet(std::initializer_list<Bytes> messages) {
    PacketBuilder b;
    for (const Bytes& m : messages) b.add(m);
    return b.take().at(0);
}

// The service is left at its default, which is the rooms service; chat hellos set it themselves.
Bytes roomsHello(const std::string& nick = "n") {
    Hello h;
    h.appId = "app";
    h.appVersion = "1";
    h.name = nick;
    return encode(h);
}

class Core : public ::testing::Test {
protected:
    // Each from an address of its own.
    PeerId join(const std::string& nick) {
        // The id doubles as the last part of the address, so no two peers share one. It is only a
        // text to the core: the full room test gets as far as 10.0.0.256. The Welcome that answers
        // the hello shows up in out only after a flush.
        PeerId id = next++;
        core.connected(id, "10.0.0." + std::to_string(id));
        core.received(id, packet({roomsHello(nick)}));
        return id;
    }
    void flush() { core.flush(out); }

    ServerCore core{ServerConfig{}};
    Output out;
    PeerId next = 1;
};

TEST_F(Core, RepeatedFaultsDisconnectThePeerAndOnlyThatPeer) {
    PeerId bad = join("bad");
    PeerId good = join("good");
    flush();
    // Each of these three-byte packets is malformed and counts as one fault. With kMaxFaults - 1
    // of them the peer must still be connected.
    for (int i = 0; i < kMaxFaults - 1; ++i) core.received(bad, Bytes{1, 2, 3});
    flush();
    EXPECT_TRUE(out.closed.empty()) << "one short of the limit";
    // The last fault is of another sort, a well-formed message at the wrong time, which shows that
    // both sorts add to the same count.
    core.received(bad, packet({encode(Msg::LeaveRoom)}));  // leave while in no room
    flush();
    EXPECT_THAT(out.closed, ::testing::ElementsAre(bad));
    EXPECT_EQ(out.kinds(bad).back(), Msg::Refused);
    // The total equals the bad peer's own count, so the good peer has been charged with nothing.
    EXPECT_EQ(core.stats().faults, static_cast<std::uint64_t>(kMaxFaults));
    // Whatever the closed peer still sends is ignored; the other one is served.
    core.received(bad, packet({encode(Msg::JoinLobby)}));
    core.received(good, packet({encode(Msg::JoinLobby)}));
    flush();
    // The Welcome is from the first flush. Joining the lobby adds two messages, the confirmation
    // and then the list of rooms.
    EXPECT_THAT(out.kinds(good), ::testing::ElementsAre(Msg::Welcome, Msg::LobbyJoined, Msg::RoomList));
}

TEST_F(Core, StepsBeforeTheHelloAndSecondHellosAreFaults) {
    PeerId id = next++;
    core.connected(id, "test");
    // Two steps before the hello make two faults, and the second hello in the next packet makes
    // the third. The first hello is still accepted, so the early faults did not spoil the
    // connection, and there is just one Welcome. Three is below the limit, so the peer stays.
    core.received(id, packet({encode(Msg::JoinLobby), encode(Msg::JoinRoom, NameRecord{"r"})}));
    core.received(id, packet({roomsHello(), roomsHello()}));
    flush();
    EXPECT_EQ(core.stats().faults, 3u);
    EXPECT_THAT(out.kinds(id), ::testing::ElementsAre(Msg::Welcome));
}

TEST_F(Core, BadHellosAreRefusedWithAReason) {
    struct Case {
        const char* what;
        Hello hello;
    };
    const std::vector<Case> cases = {
        {"empty app id", {Service::Rooms, "", "1", "", "", 0, 0}},
        {"control character in the version", {Service::Rooms, "app", "1\n2", "", "", 0, 0}},
        {"chat without a user id", {Service::Chat, "app", "1", "", "", 0, 0}},
    };
    // Every case needs a new peer, because a refused one is also closed. A Refused as the only
    // message shows that no Welcome went out before it.
    for (const Case& c : cases) {
        PeerId id = next++;
        core.connected(id, "test");
        core.received(id, packet({encode(c.hello)}));
        flush();
        EXPECT_THAT(out.kinds(id), ::testing::ElementsAre(Msg::Refused)) << c.what;
        EXPECT_EQ(out.closed.back(), id) << c.what;
    }
    // Another protocol version is refused before anything is read.
    PeerId id = next++;
    core.connected(id, "test");
    // The two magic bytes are right and only the version is one too high, so the refusal has to
    // come from the version check.
    core.received(id, Bytes{kMagic0, kMagic1, kProtocolVersion + 1, 1, 1});
    flush();
    auto refusals = out.of(id, Msg::Refused);
    ASSERT_EQ(refusals.size(), 1u);
    WireReader r(refusals[0]);
    Refused m;
    ASSERT_TRUE(decode(r, m));
    EXPECT_EQ(m.code, RefuseCode::VersionMismatch);
}

TEST_F(Core, AConnectionThatNeverSaysHelloIsDroppedAtTheDeadline) {
    // connected takes no time, so the core dates a connection by its last tick. The clock must be
    // set first: connected at 100, the peer is 9 seconds old at 109 and stays, and 10.5 seconds
    // old at 110.5 and goes.
    core.tick(100);
    PeerId id = next++;
    core.connected(id, "test");
    core.tick(109);
    flush();
    EXPECT_TRUE(out.closed.empty());
    core.tick(110.5);
    flush();
    EXPECT_THAT(out.closed, ::testing::ElementsAre(id));
}

// Each silent connection has its own deadline, whoever else came before it, said hello or was
// dropped; the checks that found nobody late do not hide one who is late later.
TEST_F(Core, EachSilentConnectionIsDroppedAtItsOwnDeadline) {
    // With ten seconds allowed, early (100) is due at 110, late (104) at 114 and latest (107) at
    // 117. The talker also came at 100 but said hello, so it has no deadline to miss.
    core.tick(100);
    const PeerId early = next++;
    core.connected(early, "10.0.0.1");
    const PeerId talker = join("talker");  // connected at 100 as well, says hello
    core.tick(104);
    const PeerId late = next++;
    core.connected(late, "10.0.0.3");
    core.tick(107);
    const PeerId latest = next++;
    core.connected(latest, "10.0.0.4");
    std::vector<std::pair<double, std::vector<PeerId>>> closedAt;
    // The times fall on both sides of each deadline. At 113 late is 9 seconds old and stays, at
    // 114.5 it is 10.5 and goes; 116 and 117.5 do the same for latest.
    for (double t : {108.0, 110.5, 113.0, 114.5, 116.0, 117.5, 130.0}) {
        core.tick(t);
        flush();
        // closed is never emptied, so each copy holds everybody dropped so far and the expected
        // lists grow.
        closedAt.push_back({t, out.closed});
    }
    const std::vector<std::pair<double, std::vector<PeerId>>> expected = {
        {108.0, {}},
        {110.5, {early}},
        {113.0, {early}},
        {114.5, {early, late}},
        {116.0, {early, late}},
        {117.5, {early, late, latest}},
        {130.0, {early, late, latest}},
    };
    EXPECT_EQ(closedAt, expected);
    EXPECT_EQ(std::count(out.closed.begin(), out.closed.end(), talker), 0);
}

TEST_F(Core, ManyMessagesForOnePeerLeaveAsOnePacketPerFlush) {
    PeerId a = join("a");
    PeerId b = join("b");
    // The creator becomes actor 1 and master, and the peer that joins next becomes actor 2. Later
    // checks rely on this order.
    core.received(a, packet({encode(Msg::CreateRoom, CreateRecord{"r", {}})}));
    core.received(b, packet({encode(Msg::JoinRoom, NameRecord{"r"})}));
    flush();
    // Welcomes and room messages of the setup are thrown away, so the packet counts below are of
    // the calls alone.
    out.packets.clear();
    std::vector<Bytes> calls;
    for (int i = 0; i < 200; ++i) calls.push_back(encode(RpcRecord{1, "m", Target::All, 0, {{ArgKind::Int, i, ""}}}));
    PacketBuilder pb;
    for (auto& c : calls) pb.add(c);
    // The builder may split the calls over several packets on the way in. What is limited to one
    // per flush is the way out.
    for (auto& p : pb.take()) core.received(a, p);
    flush();
    // Target::All includes the sender, so 200 calls to two members make 400 deliveries, yet each
    // member gets a single packet.
    EXPECT_EQ(out.packets[a].size(), 1u);
    EXPECT_EQ(out.packets[b].size(), 1u);
    auto delivered = out.of(b, Msg::RpcDelivery);
    EXPECT_EQ(delivered.size(), 200u);
    EXPECT_EQ(core.stats().deliveries, 400u);
    // The sender is the connection, whatever the call carries.
    WireReader r(delivered.at(0));
    RpcDeliveryRecord d;
    ASSERT_TRUE(decode(r, d));
    // The number is that of the actor, a's place in the room, which the core fills in from the
    // connection the call came on.
    EXPECT_EQ(d.sender, 1);
}

TEST_F(Core, OnlyTheMasterHandsTheRoleOverAndAStaleRequestIsNoFault) {
    PeerId a = join("a");
    PeerId b = join("b");
    core.received(a, packet({encode(Msg::CreateRoom, CreateRecord{"r", {}})}));
    core.received(b, packet({encode(Msg::JoinRoom, NameRecord{"r"})}));
    // Actor 2 asks for the role for itself while actor 1 holds it. That gets an OpFailed but no
    // fault, because an honest client can send it too when the role has moved in the meantime.
    core.received(b, packet({encode(Msg::SetMaster, ActorRecord{2})}));
    flush();
    EXPECT_EQ(out.of(b, Msg::OpFailed).size(), 1u);
    EXPECT_EQ(core.stats().faults, 0u);
    EXPECT_EQ(core.rooms().at(0).master, 1);
    // The same request from the master goes through, and both members are told once, the old
    // master included.
    core.received(a, packet({encode(Msg::SetMaster, ActorRecord{2})}));
    flush();
    EXPECT_EQ(core.rooms().at(0).master, 2);
    EXPECT_EQ(out.of(a, Msg::MasterChanged).size(), 1u);
    EXPECT_EQ(out.of(b, Msg::MasterChanged).size(), 1u);
}

TEST_F(Core, AFullRoomOfTheLongestNamesAndLargestPropertiesStillFitsTheJoinMessage) {
    CreateRecord create{"r", {}};
    create.options.maxPlayers = 255;
    // Properties of 200 characters are added until their number reaches the limit or their bytes
    // go over it. In the second case the one that went over is taken out again, so the set ends up
    // as large as this step allows and still legal.
    for (int i = 0; create.options.properties.size() < kMaxProperties; ++i) {
        create.options.properties["p" + std::to_string(i)] = std::string(200, 'v');
        if (propertiesSize(create.options.properties) > kMaxRoomPropertiesBytes) {
            create.options.properties.erase("p" + std::to_string(i));
            break;
        }
    }
    std::vector<PeerId> ids;
    for (int i = 0; i < 255; ++i) {
        // The number keeps the names apart. With three digits, as in 254, the text is exactly
        // kMaxName long; with one digit it is two short, and substr leaves it as it is.
        std::string nick = std::to_string(i) + std::string(kMaxName - 3, 'n');
        ids.push_back(join(nick.substr(0, kMaxName)));
        // The first peer creates the room and the other 254 join it, which fills all 255 places.
        core.received(ids.back(), packet({i == 0 ? encode(Msg::CreateRoom, create) : encode(Msg::JoinRoom, NameRecord{"r"})}));
    }
    flush();
    // The last peer joins a room that holds all the others, so it is the one to ask whether the
    // join message still went out.
    EXPECT_EQ(out.of(ids.back(), Msg::RoomJoined).size(), 1u);
    EXPECT_EQ(core.rooms().at(0).players, 255u);
    // Properties over the byte limit are refused, however few.
    create.options.properties["p0"] = std::string(kMaxPropertyText, 'x');
    // Making p0 longer changes the bytes but not the number of properties. The assert makes sure
    // the refusal below is about bytes.
    ASSERT_GT(propertiesSize(create.options.properties), kMaxRoomPropertiesBytes);
    PeerId late = join("late");
    core.received(late, packet({encode(Msg::CreateRoom, CreateRecord{"r2", create.options})}));
    flush();
    EXPECT_EQ(out.of(late, Msg::JoinFailed).size(), 1u);
}


// --- hostile load ---------------------------------------------------------------------------

template <class Rec>
Rec first(const Output& out, PeerId peer, Msg kind) {
    // When the peer got no such message, a default record comes back and nothing fails here.
    // Callers compare a field with the value they expect, so a wait for a message that never came
    // shows up there.
    Rec rec{};
    auto bodies = out.of(peer, kind);
    if (bodies.empty()) return rec;
    WireReader r(bodies.front());
    // PrivateRecord is the body of two kinds, SendPrivate and PrivateDelivery, so its decode has
    // to be told which one it reads.
    if constexpr (std::is_same_v<Rec, PrivateRecord>) EXPECT_TRUE(decode(r, rec, kind));
    else EXPECT_TRUE(decode(r, rec)) << toString(kind);
    return rec;
}

// A core with a small per-address cap, on a clock the scenario moves.
class Hostile {
public:
    explicit Hostile(ServerConfig config) : core(config) {}

    PeerId connect(const std::string& origin) {
        PeerId id = next++;
        // The second argument names this one connection, port-like suffix included. The third is
        // the address by which connections are counted, so peers given the same origin share one
        // allowance.
        core.connected(id, origin + ":" + std::to_string(id), origin);
        return id;
    }
    PeerId rooms(const std::string& nick, const std::string& origin = "") {
        // Without an origin each peer gets an address of its own, and chat connections use another
        // range, so the cap per address only bites where a scenario names an origin. next is read
        // before connect raises it, so the last part equals the id.
        PeerId id = connect(origin.empty() ? "10.1.0." + std::to_string(next) : origin);
        core.received(id, packet({roomsHello(nick)}));
        return id;
    }
    // Reads the recorded Welcome, so it needs a flush after the hello and gives an empty text once
    // out.packets has been cleared. Scenarios that clear must fetch ids and tickets beforehand.
    // The same holds for ticket.
    std::string userId(PeerId rooms) { return first<Welcome>(out, rooms, Msg::Welcome).userId; }
    std::string ticket(PeerId rooms) { return first<Welcome>(out, rooms, Msg::Welcome).ticket; }
    // The game's own way: rooms first, the nick name of the sign-up name and the user id, then chat.
    std::pair<PeerId, PeerId> player(const std::string& name) {
        PeerId r = rooms(name);
        // The flush brings the Welcome, from which the user id and the ticket are taken. The nick
        // name has to be set before chat connects, because chat takes its identity from the room
        // session.
        flush();
        core.received(r, packet({encode(Msg::SetNick, NameRecord{name + "_" + userId(r)})}));
        return {r, chat(ticket(r), name + "_" + userId(r))};
    }
    PeerId chat(const std::string& ticket, const std::string& claim) {
        PeerId id = connect("10.2.0." + std::to_string(next));
        Hello h;
        h.service = Service::Chat;
        h.appId = "chat";
        h.appVersion = "1";
        h.name = claim;
        h.ticket = ticket;
        core.received(id, packet({encode(h)}));
        // Flushed at once, so the caller can read the Welcome or the refusal straight away.
        flush();
        return id;
    }
    void flush() { core.flush(out); }
    void advance(double seconds) {
        // Only the clock moves here. What has become due goes out with the next flush.
        now += seconds;
        core.tick(now);
    }
    std::size_t count(PeerId peer, Msg kind) const { return out.of(peer, kind).size(); }
    std::size_t bytesTo(PeerId peer) const {
        std::size_t n = 0;
        auto it = out.packets.find(peer);
        if (it != out.packets.end())
            for (const Bytes& p : it->second) n += p.size();
        return n;
    }
    RefuseCode refusal(PeerId peer) const { return first<Refused>(out, peer, Msg::Refused).code; }

    ServerCore core;
    Output out;
    PeerId next = 1;
    double now = 0;
};

TEST(HostileLoad, OnlyTheOffenderIsHeldBack) {
    ServerConfig config;
    // Four connections per address, for every scenario in the table.
    config.maxPeersPerAddress = 4;
    struct Case {
        const char* what;
        std::function<void(Hostile&)> run;
    };
    const std::vector<Case> cases = {
        {"one address takes no more than its share of connections; others still get in",
         [](Hostile& h) {
             std::vector<PeerId> flood;
             // Ten connections against a cap of four: ids 1 to 4 are let in and hear nothing, as
             // they have not said hello, and the other six are refused.
             for (int i = 0; i < 10; ++i) flood.push_back(h.connect("6.6.6.6"));
             h.flush();
             for (std::size_t i = 0; i < flood.size(); ++i) {
                 if (i < 4) EXPECT_TRUE(h.out.packets[flood[i]].empty()) << "admitted " << i;
                 else EXPECT_EQ(h.refusal(flood[i]), RefuseCode::TooManyFromAddress) << i;
             }
             EXPECT_EQ(h.out.closed.size(), 6u);
             EXPECT_EQ(h.out.dropped, h.out.closed) << "turned away without holding a slot";
             EXPECT_EQ(h.core.peersFrom("6.6.6.6"), 4u);
             PeerId other = h.rooms("Ann", "1.2.3.4");
             h.flush();
             EXPECT_EQ(h.count(other, Msg::Welcome), 1u);
             // A slot that frees up is there to take again.
             h.core.closed(flood[0], CloseReason::RemoteClose);
             PeerId again = h.rooms("Back", "6.6.6.6");
             h.flush();
             EXPECT_EQ(h.count(again, Msg::Welcome), 1u);
         }},
        {"a peer joining and leaving rooms in a loop costs the lobby a few small messages a second",
         [](Hostile& h) {
             std::vector<PeerId> lobby;
             for (int i = 0; i < 20; ++i) {
                 lobby.push_back(h.rooms("L" + std::to_string(i)));
                 h.core.received(lobby.back(), packet({encode(Msg::JoinLobby)}));
             }
             PeerId churner = h.rooms("churn");
             h.flush();
             h.out.packets.clear();
             // 200 joins and 200 leaves in one second, one per round of the server.
             for (int i = 0; i < 400; ++i) {
                 // Even rounds create a room under a new name and odd rounds leave it. At 0.0025
                 // seconds a round, the 400 rounds last one second.
                 if (i % 2 == 0) h.core.received(churner, packet({encode(Msg::CreateRoom, CreateRecord{"churn_" + std::to_string(i), {}})}));
                 else h.core.received(churner, packet({encode(Msg::LeaveRoom)}));
                 h.advance(0.0025);
                 h.flush();
             }
             // The core holds list changes back to limit their rate, so another second has to pass
             // before the last of them can go out.
             h.advance(1);
             h.flush();
             for (PeerId p : lobby) {
                 EXPECT_LE(h.count(p, Msg::RoomList), 6u);
                 EXPECT_LE(h.bytesTo(p), 6000u) << "a list per change would be " << 200 * 2 << " lists";
             }
             // Only changes travel; the rooms that came and went within a round are removals.
             auto lists = h.out.of(lobby[0], Msg::RoomList);
             ASSERT_FALSE(lists.empty());
             WireReader r(lists.back());
             RoomListRecord last;
             ASSERT_TRUE(decode(r, last));
             // The final list is a change and not a full one. It adds nothing and takes away one
             // room, since those the lobby never heard of need no removal.
             EXPECT_FALSE(last.full);
             EXPECT_TRUE(last.rooms.empty());
             EXPECT_EQ(last.removed.size(), 1u) << "only the room the lobby had been told of";
         }},
        {"a chat flood is refused to the flooder alone, and the budget comes back with time",
         [](Hostile& h) {
             std::vector<std::pair<PeerId, PeerId>> players;
             for (const char* n : {"Ann", "Bo", "Cy", "Flood"}) players.push_back(h.player(n));
             for (auto& [r, c] : players) h.core.received(c, packet({encode(Msg::Subscribe, NamesRecord{{"room"}})}));
             h.flush();
             // Clears the setup traffic, so that only the flood and the answers to it are counted.
             h.out.packets.clear();
             const PeerId flooder = players.back().second;
             PacketBuilder pb;
             for (int i = 0; i < 100; ++i) pb.add(encode(PublishRecord{"room", "spam " + std::to_string(i)}));
             for (auto& p : pb.take()) h.core.received(flooder, p);
             h.flush();
             auto heard = [&](PeerId c) {
                 // One Messages body may carry several texts, so the texts are added up and not
                 // the messages.
                 std::size_t n = 0;
                 for (const Bytes& b : h.out.of(c, Msg::Messages)) {
                     WireReader r(b);
                     MessagesRecord m;
                     EXPECT_TRUE(decode(r, m));
                     n += m.texts.size();
                 }
                 return n;
             };
             // The flooder is subscribed as well and hears its own 20. The other 80 of its 100 get
             // one OpFailed between them.
             for (auto& [r, c] : players) {
                 EXPECT_EQ(heard(c), 20u) << "the burst, nothing more";
                 EXPECT_EQ(h.count(c, Msg::OpFailed), c == flooder ? 1u : 0u) << "told once, and only the sender";
             }
             EXPECT_EQ(first<OpFailed>(h.out, flooder, Msg::OpFailed).op, Msg::Publish);
             EXPECT_EQ(h.core.stats().chatRefused, 80u);
             EXPECT_TRUE(h.out.closed.empty()) << "a fast typist is no faulty peer";
             h.out.packets.clear();
             h.advance(1);
             // The burst was used up, so after one second the budget is five and the sixth message
             // is refused. The refused 80 have not pushed it below zero.
             for (int i = 0; i < 6; ++i) h.core.received(flooder, packet({encode(PublishRecord{"room", "later"})}));
             h.flush();
             EXPECT_EQ(heard(players[0].second), 5u) << "a second brings back five";
         }},
        {"a chat connection gets the identity of its own room session, never the one it claims",
         [](Hostile& h) {
             auto [annRooms, annChat] = h.player("Ann");
             auto [boRooms, boChat] = h.player("Bo");
             // This is the nick name that player set, and the identity chat must report.
             const std::string ann = "Ann_" + h.userId(annRooms);
             EXPECT_EQ(first<Welcome>(h.out, annChat, Msg::Welcome).userId, ann);
             EXPECT_TRUE(first<Welcome>(h.out, annChat, Msg::Welcome).ticket.empty());
             // Mallory has a session of its own and claims Ann's id.
             PeerId malloryRooms = h.rooms("Mallory");
             h.flush();
             PeerId mallory = h.chat(h.ticket(malloryRooms), ann);
             // Mallory never sent a SetNick, yet the chat id still has the user id attached, so a
             // bare nick name cannot be mistaken for someone else's id.
             EXPECT_EQ(first<Welcome>(h.out, mallory, Msg::Welcome).userId, "Mallory_" + h.userId(malloryRooms));
             // Without a session, or with a made-up or stale ticket, there is no chat at all.
             PeerId none = h.chat("", ann);
             PeerId forged = h.chat(std::string(32, 'a'), ann);
             // Both texts are read before the Bye and before the clear below, while the Welcome is
             // still recorded. The Bye ends the room session, which makes the ticket stale.
             const std::string boTicket = h.ticket(boRooms);
             const std::string bo = "Bo_" + h.userId(boRooms);
             h.core.received(boRooms, packet({encode(Msg::Bye)}));
             h.flush();
             PeerId stale = h.chat(boTicket, "Bo");
             for (PeerId p : {none, forged, stale}) EXPECT_EQ(h.refusal(p), RefuseCode::NoSession);
             h.out.packets.clear();
             // Bo's chat was connected before his room session ended. It still works, and the
             // message must reach only the connection that really has Ann's id.
             h.core.received(boChat, packet({encode(Msg::SendPrivate, PrivateRecord{ann, {}, "for Ann only"})}));
             h.flush();
             EXPECT_EQ(h.count(annChat, Msg::PrivateDelivery), 1u);
             EXPECT_EQ(h.count(mallory, Msg::PrivateDelivery), 0u);
             EXPECT_EQ(first<PrivateRecord>(h.out, annChat, Msg::PrivateDelivery).user, bo)
                 << "the chat that outlives its room session keeps its identity";
         }},
        {"names with bidi controls or invisible format characters are refused",
         [](Hostile& h) {
             // U+202E turns the direction of the text that follows it. In a hello the name is
             // grounds for refusing the connection.
             PeerId flipped = h.rooms("Ann\u202E");
             h.flush();
             EXPECT_EQ(h.refusal(flipped), RefuseCode::BadHello);
             PeerId ok = h.rooms("Ann");
             h.flush();
             // A direction isolate, a zero-width space and a zero-width no-break space, at the
             // start, middle and end of a name. Three names tried two ways make six messages; the
             // fifth fault closes the peer, so the sixth is ignored and not counted.
             for (const char* name : {"\u2067Bo", "B\u200Bo", "Bo\uFEFF"}) {
                 h.core.received(ok, packet({encode(Msg::SetNick, NameRecord{name})}));
                 h.core.received(ok, packet({encode(Msg::CreateRoom, CreateRecord{name, {}})}));
             }
             h.flush();
             EXPECT_EQ(h.core.stats().faults, 5u) << "three nicks and two rooms; the fifth fault closes the peer";
             EXPECT_EQ(h.core.roomCount(), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new core and output for each scenario, so clocks, budgets and counts start from
        // nothing.
        Hostile h(config);
        c.run(h);
    }
}

TEST(HostileLoad, ARoomListTooLargeForOneMessageKeepsTheNewestRooms) {
    ServerConfig config;
    Hostile h(config);
    // Long names and listed properties: a few hundred rooms are more than one message holds.
    CreateRecord create{"", {}};
    create.options.properties = {{"campaign", std::string(200, 'c')}};
    create.options.lobbyProperties = {"campaign"};
    constexpr int kRooms = 300;
    for (int i = 0; i < kRooms; ++i) {
        // Each room needs a holder of its own, as a peer is in one room at a time.
        PeerId holder = h.rooms("h" + std::to_string(i));
        create.name = "room_" + std::to_string(i) + std::string(kMaxName - 12, 'x');
        h.core.received(holder, packet({encode(Msg::CreateRoom, create)}));
    }
    // The watcher enters the lobby when all 300 rooms exist, so its first list is a full one and
    // has to be cut.
    PeerId watcher = h.rooms("w");
    h.core.received(watcher, packet({encode(Msg::JoinLobby)}));
    h.flush();
    RoomListRecord list = first<RoomListRecord>(h.out, watcher, Msg::RoomList);
    ASSERT_TRUE(list.full);
    ASSERT_FALSE(list.rooms.empty());
    ASSERT_LT(list.rooms.size(), static_cast<std::size_t>(kRooms)) << "the case needs a list over the limit";
    // Rooms are listed oldest first, so the last entry must be the newest, whose name begins with
    // room_299.
    EXPECT_EQ(list.rooms.back().name.substr(0, 8), "room_" + std::to_string(kRooms - 1).substr(0, 3));
    EXPECT_GT(list.rooms.size(), 100u) << "as many as fit";
    for (std::size_t i = 1; i < list.rooms.size(); ++i) EXPECT_LT(list.rooms[i - 1].order, list.rooms[i].order);
    // Orders run from 1 to 300 without a gap. If 200 rooms fit, the first one listed has order 300
    // - 200 + 1 = 101, so exactly the oldest 100 were cut.
    EXPECT_EQ(list.rooms.front().order, static_cast<std::uint32_t>(kRooms - list.rooms.size() + 1)) << "the oldest are left out";
}


TEST(HostileLoad, APeerCutOffForPilingUpIsLoggedAsThatNotAsATimeout) {
    std::ostringstream text;
    // The sink keeps a reference to the stream, so text has to outlive the logger. The default
    // line format puts the level in brackets, which the checks below look for.
    auto log = std::make_shared<spdlog::logger>("server", std::make_shared<spdlog::sinks::ostream_sink_mt>(text));
    ServerCore core(ServerConfig{}, log);
    Output out;
    for (PeerId id : {1u, 2u}) {
        core.connected(id, "10.0.0." + std::to_string(id));
        core.received(id, packet({roomsHello("p" + std::to_string(id))}));
    }
    // Both peers are closed from outside, differing only in the reason. The overflow is logged as
    // a warning with its cause, the timeout as plain information.
    core.closed(1, CloseReason::Overflow);
    core.closed(2, CloseReason::Timeout);
    const std::string lines = text.str();
    EXPECT_THAT(lines, ::testing::HasSubstr("[warning] peer 1 (rooms "));
    EXPECT_THAT(lines, ::testing::HasSubstr("disconnected: cut off: too much sent to it waited unread"));
    EXPECT_THAT(lines, ::testing::HasSubstr("[info] peer 2 (rooms "));
    EXPECT_EQ(core.peerCount(), 0u);
}

}  // namespace
}  // namespace qb::server
