// The loopback network: a reliable ordered channel whatever faults are injected, silence on a
// cut, and the same run for the same seed.
#include <gtest/gtest.h>

#include "platform/realtime/wire/LoopbackNetwork.h"

namespace qb::wire {
namespace {

// Packs i into two bytes, low byte first: 300 becomes 44 and 1, and numOf reads back 44 + 256.
// Higher bits are lost, so numbers must stay within 0 to 65535.
std::vector<std::uint8_t> num(int i) { return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}; }
// A payload of any other size reads as -1, which two bytes can never give, so a cut or empty
// payload can't pass for a number.
int numOf(const std::vector<std::uint8_t>& d) { return d.size() == 2 ? d[0] | (d[1] << 8) : -1; }

// A client link and the server's id for it, with the handshake done. The constructor steps the
// network and reads both ends until each has reported Connected, throwing away whatever else it
// reads. It keeps a reference to the network, which must outlive it.
struct Pair {
    explicit Pair(LoopbackNetwork& n) : net(n), client(n.connect("c")) {
        // At most 100 steps of 0.1, ten seconds of network time. Faults set beforehand apply to
        // the handshake too; if it doesn't complete, the loop ends with up still false, which is
        // for the test to check.
        for (int i = 0; i < 100 && (!peer || !up); ++i) {
            net.advance(0.1);
            while (auto ev = net.server().poll(0))
                if (ev->kind == ServerEvent::Kind::Connected) peer = ev->peer;
            while (auto ev = client->poll()) up = up || ev->kind == LinkEvent::Kind::Connected;
        }
    }
    LoopbackNetwork& net;
    std::unique_ptr<ClientLink> client;
    PeerId peer = 0;
    bool up = false;
};

TEST(LoopbackNetwork, DeliversInOrderExactlyOnceThroughLossDuplicatesAndJitter) {
    LoopbackNetwork net(42);
    LoopbackFaults f;
    f.latency = 0.03;
    f.jitter = 0.1;
    f.loss = 0.3;
    f.duplicate = 0.3;
    net.setFaults(f);
    Pair p(net);
    ASSERT_TRUE(p.up);
    std::vector<int> atServer, atClient;
    // Sending stops after 200 steps; the other 200, two seconds at 0.01 each, leave time for
    // resent packets to come in before the lists are compared.
    for (int step = 0; step < 400; ++step) {
        if (step < 200) {
            p.client->send(num(step));
            net.server().send(p.peer, num(step));
        }
        net.advance(0.01);
        while (auto ev = net.server().poll(0))
            if (ev->kind == ServerEvent::Kind::Data) atServer.push_back(numOf(ev->data));
        while (auto ev = p.client->poll())
            if (ev->kind == LinkEvent::Kind::Data) atClient.push_back(numOf(*ev->data));
    }
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(atServer, expected);
    EXPECT_EQ(atClient, expected);
    // Without a lost packet and a dropped duplicate, the order above would prove nothing about
    // faults.
    EXPECT_GT(net.stats().lost, 0u);
    EXPECT_GT(net.stats().duplicatesDropped, 0u);
}

TEST(LoopbackNetwork, NothingArrivesBeforeItsLatency) {
    LoopbackNetwork net(1);
    LoopbackFaults f;
    f.latency = 0.25;
    net.setFaults(f);
    Pair p(net);
    p.client->send(num(1));
    // 0.2 is short of the latency of 0.25; the next 0.06 brings the total to 0.26 and the message
    // is due.
    net.advance(0.2);
    EXPECT_FALSE(net.server().poll(0).has_value());
    net.advance(0.06);
    auto ev = net.server().poll(0);
    ASSERT_TRUE(ev.has_value());
    EXPECT_EQ(numOf(ev->data), 1);
}

TEST(LoopbackNetwork, ACutOrVanishedLinkTimesOutOnEveryLiveSide) {
    // Cut leaves both ends alive but silent to each other, Vanish destroys the client's link
    // without a close, and Close says goodbye. The first two must reach the server as a timeout,
    // the last as a remote close.
    enum class How { Cut, Vanish, Close };
    for (How how : {How::Cut, How::Vanish, How::Close}) {
        SCOPED_TRACE(static_cast<int>(how));
        LoopbackNetwork net(3);
        LoopbackFaults f;
        f.timeout = 5;
        net.setFaults(f);
        Pair p(net);
        switch (how) {
            case How::Cut: net.cutOff("c"); break;
            case How::Vanish: p.client.reset(); break;
            case How::Close: p.client->close(); break;
        }
        std::optional<ServerEvent> closed;
        std::optional<LinkEvent> clientClosed;
        double at = 0;
        // Up to 7 seconds in steps of 0.01, past the timeout of 5, so a link that fails to time
        // out leaves closed empty instead of hanging the test.
        for (int i = 0; i < 700 && !closed; ++i) {
            net.advance(0.01);
            at += 0.01;
            while (auto ev = net.server().poll(0))
                if (ev->kind == ServerEvent::Kind::Closed) closed = ev;
        }
        ASSERT_TRUE(closed.has_value());
        if (how == How::Close) {
            EXPECT_EQ(closed->reason, CloseReason::RemoteClose);
            EXPECT_LT(at, 0.05);
        } else {
            EXPECT_EQ(closed->reason, CloseReason::Timeout);
            EXPECT_NEAR(at, 5.0, 0.02);
        }
        if (p.client)
            while (auto ev = p.client->poll())
                if (ev->kind == LinkEvent::Kind::Closed) clientClosed = ev;
        if (how == How::Cut) {
            ASSERT_TRUE(clientClosed.has_value());
            EXPECT_EQ(clientClosed->reason, CloseReason::Timeout);
        }
        if (how == How::Close) {
            ASSERT_TRUE(clientClosed.has_value());
            EXPECT_EQ(clientClosed->reason, CloseReason::LocalClose);
        }
        EXPECT_EQ(net.openConnections(), 0u);
    }
}

// During an outage nothing arrives either way, what was sent or under way arrives in order once
// it is over, and the link stays open.
TEST(LoopbackNetwork, AnOutageHoldsEverythingUntilItEndsAndClosesNothing) {
    LoopbackNetwork net(5);
    LoopbackFaults f;
    f.latency = 0.1;
    f.timeout = 5;
    net.setFaults(f);
    Pair p(net);
    ASSERT_TRUE(p.up);
    p.client->send(num(1));  // under way when the outage begins
    net.server().send(p.peer, num(1));
    net.advance(0.05);
    // Three seconds of outage stay below the timeout of 5, so the silence must not close the link.
    net.outage("c", 3);
    std::vector<int> atServer, atClient;
    std::vector<double> when;
    for (int step = 0; step < 400; ++step) {
        // This is 0.1 into the outage, so message 2 is sent during it, while message 1 was sent
        // before it; both must come out in that order.
        if (step == 10) {
            p.client->send(num(2));
            net.server().send(p.peer, num(2));
        }
        net.advance(0.01);
        while (auto ev = net.server().poll(0)) {
            ASSERT_EQ(ev->kind, ServerEvent::Kind::Data);
            atServer.push_back(numOf(ev->data));
            when.push_back(net.now());
        }
        while (auto ev = p.client->poll()) {
            ASSERT_EQ(ev->kind, LinkEvent::Kind::Data);
            atClient.push_back(numOf(*ev->data));
            when.push_back(net.now());
        }
    }
    EXPECT_EQ(atServer, (std::vector<int>{1, 2}));
    EXPECT_EQ(atClient, (std::vector<int>{1, 2}));
    // The clock had moved by at least 0.15 when the outage began, 0.1 in Pair and 0.05 after it,
    // so its end can't come before 3.05.
    for (double t : when) EXPECT_GE(t, 3.05) << "arrived during the outage";
    EXPECT_EQ(net.openConnections(), 1u);
}

TEST(LoopbackNetwork, AServerCloseArrivesAfterWhatWasSentBeforeIt) {
    LoopbackNetwork net(1);
    Pair p(net);
    net.server().send(p.peer, num(9));
    net.server().close(p.peer);
    net.advance(0.01);
    auto first = p.client->poll();
    auto second = p.client->poll();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->kind, LinkEvent::Kind::Data);
    EXPECT_EQ(second->kind, LinkEvent::Kind::Closed);
    EXPECT_EQ(second->reason, CloseReason::RemoteClose);
    EXPECT_FALSE(p.client->poll().has_value());
}

// Once both ends are done the network forgets the connection; the link is still there and
// whatever its owner does with it then goes nowhere, while a newer link works as ever.
TEST(LoopbackNetwork, ALinkOutlivesItsForgottenConnectionQuietly) {
    LoopbackNetwork net(1);
    Pair p(net);
    net.server().close(p.peer);
    net.advance(0.01);
    auto closed = p.client->poll();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, LinkEvent::Kind::Closed);
    net.advance(0.01);  // swept
    Pair other(net);
    ASSERT_TRUE(other.up);
    // Taken before the old link is used again: its send, its close and its destruction must not
    // add a single packet to this count.
    const auto before = net.stats();
    p.client->send(num(1));
    EXPECT_FALSE(p.client->poll().has_value());
    p.client->close();
    EXPECT_FALSE(p.client->poll().has_value());
    p.client.reset();
    net.advance(0.01);
    EXPECT_EQ(net.stats().packets, before.packets);
    other.client->send(num(2));
    net.advance(0.01);
    std::vector<int> atServer;
    while (auto ev = net.server().poll(0))
        if (ev->kind == ServerEvent::Kind::Data) atServer.push_back(numOf(ev->data));
    EXPECT_EQ(atServer, std::vector<int>{2});
    EXPECT_EQ(net.openConnections(), 1u);
}

// A link that outlives its network hears it close once, and then nothing; what it sends goes
// nowhere.
TEST(LoopbackNetwork, ALinkOutlivesItsNetworkQuietly) {
    auto net = std::make_unique<LoopbackNetwork>(1);
    std::unique_ptr<ClientLink> link;
    {
        // The Pair refers to the network, so it has to be gone before the network is destroyed;
        // only the link is moved out to live on.
        Pair p(*net);
        ASSERT_TRUE(p.up);
        link = std::move(p.client);
    }
    net->server().send(1, num(5));  // under way when the network goes
    net.reset();
    link->send(num(1));
    // The first event is already the close: the 5 that was under way goes with the network and is
    // not delivered ahead of it.
    auto closed = link->poll();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, LinkEvent::Kind::Closed);
    EXPECT_EQ(closed->reason, CloseReason::RemoteClose);
    EXPECT_FALSE(link->poll().has_value());
    link->close();
    EXPECT_FALSE(link->poll().has_value());
}

TEST(LoopbackNetwork, OneSeedOneRun) {
    // Gives the time of each arrival and the number of packets lost. Two runs can be compared
    // exactly, doubles included, because their clocks add up the same steps.
    auto run = [](std::uint64_t seed) {
        LoopbackNetwork net(seed);
        LoopbackFaults f;
        f.jitter = 0.05;
        f.loss = 0.5;
        f.duplicate = 0.5;
        net.setFaults(f);
        Pair p(net);
        std::vector<double> arrivals;
        for (int i = 0; i < 300; ++i) {
            if (i < 100) p.client->send(num(i));
            net.advance(0.01);
            while (auto ev = net.server().poll(0))
                if (ev->kind == ServerEvent::Kind::Data) arrivals.push_back(net.now());
        }
        return std::make_pair(arrivals, net.stats().lost);
    };
    EXPECT_EQ(run(9), run(9));
    // Another seed must give another run, or the equality above could also hold for a network that
    // ignores its seed.
    EXPECT_NE(run(9), run(10));
}

}  // namespace
}  // namespace qb::wire
