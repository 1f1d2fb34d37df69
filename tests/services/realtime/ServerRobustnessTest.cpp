// Hostile input against the built quizbingo-server: random and truncated datagrams from a raw
// UDP socket, then broken packets and protocol steps out of order over ENet. Bounded in count
// and time; afterwards ordinary clients must still join and play.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include <spdlog/sinks/null_sink.h>

#include "platform/realtime/RoomClient.h"
#include "platform/realtime/wire/EnetClientLink.h"
#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"
#include "tests/services/realtime/ServerProcess.h"

namespace qb::test {
namespace {

using namespace qb::wire;
using Clock = std::chrono::steady_clock;

// Drives a running server through four rising stages inside one test, checking after each of the
// first three that the process is still alive. Raw datagrams come from a plain socket, protocol
// faults are built as byte packets and played one connection at a time through cutOffAfter, and an
// oversized packet goes out through ENet directly. Two RoomClients then connect, share a room and
// exchange a call, which shows that the earlier traffic left the server usable. A second test
// starts its own server with a connection cap and counts who gets in.
Bytes packetOf(std::initializer_list<Bytes> messages) {
    PacketBuilder b;
    for (const Bytes& m : messages) b.add(m);
    return b.take().at(0);
}

Bytes hello() {
    Hello h;
    h.appId = "evil";
    h.appVersion = "1";
    return encode(h);
}

// Sends the packets on one ENet connection and reports whether the server cut it off.
bool cutOffAfter(std::uint16_t port, const std::vector<Bytes>& packets, double seconds = 3) {
    // Every call opens a fresh connection, so faults counted against one case cannot add to the
    // next.
    EnetClientLink link("127.0.0.1", port);
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    bool sent = false;
    while (Clock::now() < deadline) {
        while (auto ev = link.poll()) {
            // Only a close made by the server counts as a cut-off. A connection that ends for
            // another reason gives false, just as running out of time does.
            if (ev->kind == LinkEvent::Kind::Closed) return ev->reason == CloseReason::RemoteClose;
            // Packets wait for the connection to be up, and the flag keeps them from being sent
            // twice.
            if (ev->kind == LinkEvent::Kind::Connected && !sent) {
                for (const Bytes& p : packets) link.send(p);
                link.flush();
                sent = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class ServerRobustness : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running, so the body can take a
    // started server for granted.
    void SetUp() override {
        if (ServerProcess::program().empty()) GTEST_SKIP() << "quizbingo-server is not built";
        ASSERT_TRUE(server.start());
    }
    ServerProcess server;
};

TEST_F(ServerRobustness, SurvivesGarbageAndStillServesOrdinaryClients) {
    const auto started = Clock::now();
    // The fixed seed makes each run send the same bytes. The random messages further down draw
    // from this same generator, so changing the number of draws in the datagram loop changes them
    // too.
    std::mt19937 rng(20261227);

    // 1. Datagrams that are not the transport's protocol at all, or cut short.
    {
        int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<std::uint8_t> buf(1500);
        for (int i = 0; i < 3000; ++i) {
            // Lengths run from 0 to 1499, so empty datagrams are among them and the buffer is
            // never overrun.
            std::size_t n = rng() % buf.size();
            for (std::size_t k = 0; k < n; ++k) buf[k] = static_cast<std::uint8_t>(rng());
            // Some look like the start of a transport header: a peer id and a plausible command.
            if (i % 3 == 0 && n >= 6) {
                // The first byte becomes 0x80 or 0x81 and the fifth a value from 0 to 12. The
                // check for n >= 6 ensures that these bytes are part of what is sent.
                buf[0] = 0x80 | (rng() % 2);
                buf[1] = 0xFF;
                buf[4] = static_cast<std::uint8_t>(rng() % 13);
            }
            ::sendto(sock, buf.data(), n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        ::close(sock);
    }
    ASSERT_TRUE(server.running());

    // 2. Connections that speak the transport but break the protocol; each is cut off.
    Bytes joinEarly = encode(Msg::JoinRoom, NameRecord{"r"});
    Bytes forged = encode(RpcDeliveryRecord{1, 1, "LoadGameData", {}});  // a server message, from a client
    // The three length bytes carry seven bits each, low group first: 127 + (127 << 7) + (127 <<
    // 14) = 2,097,151 announced bytes, with a single byte following.
    Bytes hugeLength{kMagic0, kMagic1, kProtocolVersion, 0xFF, 0xFF, 0x7F, 1};
    Bytes truncated = packetOf({hello()});
    // Cutting the finished packet leaves its length prefix as it was, so the prefix promises three
    // bytes more than arrive.
    truncated.resize(truncated.size() - 3);
    Bytes badRpc = encode(RpcRecord{1, "m", Target::All, 0, {}});
    // The index counts from the end, with six bytes behind it. A change to how the fields after
    // the target are encoded, or arguments that are not empty, would move the target and make this
    // overwrite something else.
    badRpc[badRpc.size() - 7] = 9;  // an unknown target
    struct Case {
        const char* what;
        std::vector<Bytes> packets;
    };
    // Several cases repeat their fault, because a single bad message may just be dropped. The log
    // lines expected at the end name both outcomes: one message dropped, and too many of them.
    std::vector<Case> cases = {
        {"bytes of no protocol", {Bytes{1, 2, 3}, Bytes{0}, Bytes(900, 0xAB), Bytes{'q'}, Bytes{'q', 'B'}}},
        {"another protocol version", {Bytes{kMagic0, kMagic1, 77, 2, 1, 0}}},
        {"a length beyond the packet", {hugeLength, hugeLength, hugeLength, hugeLength, hugeLength}},
        {"a cut hello", {truncated, truncated, truncated, truncated, truncated}},
        {"steps before the hello", {packetOf({joinEarly, joinEarly, joinEarly}), packetOf({joinEarly, joinEarly})}},
        {"a second hello and steps out of order",
         {packetOf({hello(), hello(), encode(Msg::LeaveRoom), badRpc, encode(Msg::JoinLobby), encode(Msg::LeaveRoom), badRpc})}},
        {"server messages sent by a client", {packetOf({hello(), forged, forged, forged, forged, forged})}},
        {"a message over the size limit",
         {packetOf({hello()}), [] {
              Bytes p{kMagic0, kMagic1, kProtocolVersion};
              std::size_t n = kMaxMessage + 10;  // LEB128 of the length, then too few bytes
              // The first two bytes have the top bit set to say that more follow; the third must
              // not. That holds while kMaxMessage + 10 stays below 2,097,152, the first value
              // needing a fourth byte.
              p.push_back(static_cast<std::uint8_t>(0x80 | (n & 0x7F)));
              p.push_back(static_cast<std::uint8_t>(0x80 | ((n >> 7) & 0x7F)));
              p.push_back(static_cast<std::uint8_t>(n >> 14));
              // The packet itself stays small, so what is tried here is the announced length. The
              // really large packet comes in part 3.
              p.resize(p.size() + 1000, 0);
              return p;
          }(),
          Bytes{kMagic0, kMagic1, kProtocolVersion, 0x80, 0x80, 0x80, 0x01}, Bytes{1}, Bytes{2}, Bytes{3}, Bytes{4}}},
    };
    // Random packets behind a valid header, then cuts of valid messages at every length.
    for (int c = 0; c < 4; ++c) {
        Case rnd{"random messages", {}};
        for (int i = 0; i < 6; ++i) {
            Bytes p{kMagic0, kMagic1, kProtocolVersion};
            // Between 1 and 200 random bytes follow the valid header, which gets the packet past
            // the magic and version and into the message parsing.
            std::size_t n = 1 + rng() % 200;
            for (std::size_t k = 0; k < n; ++k) p.push_back(static_cast<std::uint8_t>(rng()));
            rnd.packets.push_back(p);
        }
        cases.push_back(rnd);
    }
    {
        CreateRecord create{"room", {}};
        // The property makes the request longer, so that some cuts fall inside its property table.
        create.options.properties = {{"campaign", std::int64_t{4}}};
        Bytes full = encode(Msg::CreateRoom, create);
        Case cuts{"cut create requests", {packetOf({hello()})}};
        // The cuts are 1, 4, 7 and so on bytes long, always short of the full message. packetOf
        // frames each one anew, so the framing is right and only the message inside ends early,
        // unlike the cut hello above.
        for (std::size_t len = 1; len < full.size(); len += 3) cuts.packets.push_back(packetOf({Bytes(full.begin(), full.begin() + len)}));
        cases.push_back(cuts);
    }
    // Each case may take three seconds, so even if all 13 ran out of time they would use 39 of the
    // 60 seconds allowed below. EXPECT lets the remaining cases run after one fails.
    for (const Case& c : cases) EXPECT_TRUE(cutOffAfter(server.port(), c.packets)) << c.what;
    ASSERT_TRUE(server.running());

    // 3. A packet far above the size limit, from a transport host that would send it.
    {
        ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
        ASSERT_NE(host, nullptr);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = server.port();
        ENetPeer* peer = enet_host_connect(host, &a, 1, 0);
        ENetEvent ev;
        bool connected = false;
        auto until = Clock::now() + std::chrono::seconds(3);
        // ENet makes progress only while the host is serviced, so the handshake needs this loop,
        // and the packet is queued only once it is done.
        while (Clock::now() < until && !connected)
            if (enet_host_service(host, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        ASSERT_TRUE(connected);
        // This is 1,048,576 bytes, which ENet splits into fragments. The two seconds of servicing
        // below are what actually send them; whatever the server answers is ignored, and only its
        // survival is checked.
        std::vector<std::uint8_t> big(1 << 20, 0x55);
        enet_peer_send(peer, 0, enet_packet_create(big.data(), big.size(), ENET_PACKET_FLAG_RELIABLE));
        until = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < until) enet_host_service(host, &ev, 10);
        // A reset drops the peer without notifying the other side, so the server may also have to
        // cope with a client that simply vanishes.
        enet_peer_reset(peer);
        enet_host_destroy(host);
    }
    ASSERT_TRUE(server.running());

    // 4. Ordinary clients still join and call each other.
    auto quiet = [](const char* n) { return std::make_shared<spdlog::logger>(n, std::make_shared<spdlog::sinks::null_sink_mt>()); };
    const std::uint16_t port = server.port();
    RoomClient a(quiet("a"), [port] { return std::make_unique<EnetClientLink>("127.0.0.1", port); });
    RoomClient b(quiet("b"), [port] { return std::make_unique<EnetClientLink>("127.0.0.1", port); });
    int got = 0;
    // The values are added up, so a call delivered twice before the next check would give 10 and
    // miss the expected 5.
    b.bind(1, "Ping", [&](const RpcCall& c) { got += *c.intArg(0); });
    // Both clients are serviced in every round, since one often waits for something the other has
    // to do. The condition is tested after the servicing, and false means five seconds passed
    // without it.
    auto pump = [&](const std::function<bool()>& cond) {
        auto until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until) {
            a.service();
            b.service();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // These are the same two strings that hello() sends, so the ordinary clients use the app
    // identity the broken connections used.
    AppSettings s{"evil", "1", "", false};
    ASSERT_TRUE(a.connect(s) && b.connect(s));
    ASSERT_TRUE(pump([&] { return a.isReady() && b.isReady(); }));
    ASSERT_TRUE(a.joinOrCreateRoom("after", {}));
    ASSERT_TRUE(pump([&] { return a.inRoom(); }));
    // Joining without the option to create succeeds only if the server really holds the room made
    // by the first client.
    ASSERT_TRUE(b.joinRoom("after"));
    ASSERT_TRUE(pump([&] { return b.inRoom(); }));
    ASSERT_TRUE(a.call(1, "Ping", RpcTarget::Others, {5}));
    ASSERT_TRUE(pump([&] { return got == 5; }));

    EXPECT_LT(Clock::now() - started, std::chrono::seconds(60)) << "bounded";
    EXPECT_EQ(server.stop(), 0);
    EXPECT_THAT(server.log(), ::testing::HasSubstr("bad message dropped"));
    EXPECT_THAT(server.log(), ::testing::HasSubstr("too many bad messages"));
}


// The fixture starts its server without flags, so this test starts one itself.
TEST(ServerFlags, OneAddressGetsNoMoreConnectionsThanItsCapWhileOthersStillGetIn) {
    if (ServerProcess::program().empty()) GTEST_SKIP() << "quizbingo-server is not built";
    ServerProcess server;
    ASSERT_TRUE(server.start({"--max-peers-per-address", "3"}));
    auto quiet = [](const char* n) { return std::make_shared<spdlog::logger>(n, std::make_shared<spdlog::sinks::null_sink_mt>()); };
    const std::uint16_t port = server.port();
    auto from = [port](std::string address) {
        // The address is captured by value because the client keeps the factory after from() has
        // returned.
        return [port, address] { return std::make_unique<EnetClientLink>("127.0.0.1", port, 10000, address); };
    };
    std::vector<std::unique_ptr<RoomClient>> clients;
    for (int i = 0; i < 5; ++i) clients.push_back(std::make_unique<RoomClient>(quiet("flood"), from("127.0.0.1")));
    // Another address of the loopback interface stands for another machine.
    clients.push_back(std::make_unique<RoomClient>(quiet("other"), from("127.0.0.2")));
    AppSettings s{"capped", "1", "", false};
    // All six start connecting before any is serviced, so the five from one address compete for
    // its three places.
    for (auto& c : clients) ASSERT_TRUE(c->connect(s));
    // Settled means that no client is still connecting, whether it got in or was turned away.
    // Waiting for all to be ready would use up the full ten seconds, as two are expected to fail.
    auto settled = [&] {
        for (auto& c : clients)
            if (c->state() == RoomClientState::Connecting) return false;
        return true;
    };
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && !settled()) {
        for (auto& c : clients) c->service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int ready = 0;
    // Only the first five share the capped address; the sixth is checked separately. Exactly three
    // must be ready, so a cap that is too strict fails as well as one that is too loose.
    for (int i = 0; i < 5; ++i) ready += clients[static_cast<std::size_t>(i)]->isReady() ? 1 : 0;
    EXPECT_EQ(ready, 3) << server.log();
    EXPECT_TRUE(clients.back()->isReady()) << "another address still gets in";
    EXPECT_EQ(server.stop(), 0);
    EXPECT_THAT(server.log(), ::testing::HasSubstr("more than 3 connections from this address"));
}

}  // namespace
}  // namespace qb::test
