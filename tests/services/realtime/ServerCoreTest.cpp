// The server core fed directly: faults counted per peer, out-of-order steps, the hello
// deadline, and one packet per peer per flush however many messages it got.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"
#include "services/realtime/ServerCore.h"

namespace qb::server {
namespace {

using namespace qb::wire;

// Records what the core sends; decodes the kinds of the messages per peer.
struct Output : PeerOutput {
    std::map<PeerId, std::vector<Bytes>> packets;
    std::vector<PeerId> closed;
    void send(PeerId peer, std::vector<std::uint8_t> packet) override { packets[peer].push_back(std::move(packet)); }
    void close(PeerId peer) override { closed.push_back(peer); }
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
        for (const Bytes& p : it->second) {
            PacketReader r(p);
            std::span<const std::uint8_t> m;
            while (r.next(m))
                if (static_cast<Msg>(m[0]) == kind) out.emplace_back(m.begin() + 1, m.end());
        }
        return out;
    }
};

Bytes packet(std::initializer_list<Bytes> messages) {
    PacketBuilder b;
    for (const Bytes& m : messages) b.add(m);
    return b.take().at(0);
}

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
    for (int i = 0; i < kMaxFaults - 1; ++i) core.received(bad, Bytes{1, 2, 3});
    flush();
    EXPECT_TRUE(out.closed.empty()) << "one short of the limit";
    core.received(bad, packet({encode(Msg::LeaveRoom)}));  // leave while in no room
    flush();
    EXPECT_THAT(out.closed, ::testing::ElementsAre(bad));
    EXPECT_EQ(out.kinds(bad).back(), Msg::Refused);
    EXPECT_EQ(core.stats().faults, static_cast<std::uint64_t>(kMaxFaults));
    // Whatever the closed peer still sends is ignored; the other one is served.
    core.received(bad, packet({encode(Msg::JoinLobby)}));
    core.received(good, packet({encode(Msg::JoinLobby)}));
    flush();
    EXPECT_THAT(out.kinds(good), ::testing::ElementsAre(Msg::Welcome, Msg::LobbyJoined, Msg::RoomList));
}

TEST_F(Core, StepsBeforeTheHelloAndSecondHellosAreFaults) {
    PeerId id = next++;
    core.connected(id, "test");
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

TEST_F(Core, ManyMessagesForOnePeerLeaveAsOnePacketPerFlush) {
    PeerId a = join("a");
    PeerId b = join("b");
    core.received(a, packet({encode(Msg::CreateRoom, CreateRecord{"r", {}})}));
    core.received(b, packet({encode(Msg::JoinRoom, NameRecord{"r"})}));
    flush();
    out.packets.clear();
    std::vector<Bytes> calls;
    for (int i = 0; i < 200; ++i) calls.push_back(encode(RpcRecord{1, "m", Target::All, 0, {{ArgKind::Int, i, ""}}}));
    PacketBuilder pb;
    for (auto& c : calls) pb.add(c);
    for (auto& p : pb.take()) core.received(a, p);
    flush();
    EXPECT_EQ(out.packets[a].size(), 1u);
    EXPECT_EQ(out.packets[b].size(), 1u);
    auto delivered = out.of(b, Msg::RpcDelivery);
    EXPECT_EQ(delivered.size(), 200u);
    EXPECT_EQ(core.stats().deliveries, 400u);
    // The sender is the connection, whatever the call carries.
    WireReader r(delivered.at(0));
    RpcDeliveryRecord d;
    ASSERT_TRUE(decode(r, d));
    EXPECT_EQ(d.sender, 1);
}

TEST_F(Core, OnlyTheMasterHandsTheRoleOverAndAStaleRequestIsNoFault) {
    PeerId a = join("a");
    PeerId b = join("b");
    core.received(a, packet({encode(Msg::CreateRoom, CreateRecord{"r", {}})}));
    core.received(b, packet({encode(Msg::JoinRoom, NameRecord{"r"})}));
    core.received(b, packet({encode(Msg::SetMaster, ActorRecord{2})}));
    flush();
    EXPECT_EQ(out.of(b, Msg::OpFailed).size(), 1u);
    EXPECT_EQ(core.stats().faults, 0u);
    EXPECT_EQ(core.rooms().at(0).master, 1);
    core.received(a, packet({encode(Msg::SetMaster, ActorRecord{2})}));
    flush();
    EXPECT_EQ(core.rooms().at(0).master, 2);
    EXPECT_EQ(out.of(a, Msg::MasterChanged).size(), 1u);
    EXPECT_EQ(out.of(b, Msg::MasterChanged).size(), 1u);
}

TEST_F(Core, AFullRoomOfTheLongestNamesAndLargestPropertiesStillFitsTheJoinMessage) {
    CreateRecord create{"r", {}};
    create.options.maxPlayers = 255;
    for (int i = 0; create.options.properties.size() < kMaxProperties; ++i) {
        create.options.properties["p" + std::to_string(i)] = std::string(200, 'v');
        if (propertiesSize(create.options.properties) > kMaxRoomPropertiesBytes) {
            create.options.properties.erase("p" + std::to_string(i));
            break;
        }
    }
    std::vector<PeerId> ids;
    for (int i = 0; i < 255; ++i) {
        std::string nick = std::to_string(i) + std::string(kMaxName - 3, 'n');
        ids.push_back(join(nick.substr(0, kMaxName)));
        core.received(ids.back(), packet({i == 0 ? encode(Msg::CreateRoom, create) : encode(Msg::JoinRoom, NameRecord{"r"})}));
    }
    flush();
    EXPECT_EQ(out.of(ids.back(), Msg::RoomJoined).size(), 1u);
    EXPECT_EQ(core.rooms().at(0).players, 255u);
    // Properties over the byte limit are refused, however few.
    create.options.properties["p0"] = std::string(kMaxPropertyText, 'x');
    ASSERT_GT(propertiesSize(create.options.properties), kMaxRoomPropertiesBytes);
    PeerId late = join("late");
    core.received(late, packet({encode(Msg::CreateRoom, CreateRecord{"r2", create.options})}));
    flush();
    EXPECT_EQ(out.of(late, Msg::JoinFailed).size(), 1u);
}

}  // namespace
}  // namespace qb::server
