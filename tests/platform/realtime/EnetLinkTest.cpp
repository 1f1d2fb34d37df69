// The ENet links on 127.0.0.1: packets for a peer whose queue is full wait and leave merged,
// in order; a peer that reads nothing is cut off once too much waits for it, or once all that
// waits for everyone is too much; a packet for many waits once, not once per peer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/realtime/wire/EnetClientLink.h"
#include "platform/realtime/wire/EnetServerLink.h"
#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"

namespace qb::wire {
namespace {

using Clock = std::chrono::steady_clock;

struct Linked {
    explicit Linked(std::size_t maxWaiting) : server([&] {
        EnetServerOptions o;
        o.port = 0;
        o.maxWaitingBytes = maxWaiting;
        return o;
    }()) {
        client = std::make_unique<EnetClientLink>("127.0.0.1", server.port());
        auto until = Clock::now() + std::chrono::seconds(5);
        bool up = false;
        while (Clock::now() < until && (!peer || !up)) {
            if (auto ev = server.poll(1); ev && ev->kind == ServerEvent::Kind::Connected) peer = ev->peer;
            while (auto ev = client->poll()) up = up || ev->kind == LinkEvent::Kind::Connected;
        }
    }
    EnetServerLink server;
    std::unique_ptr<EnetClientLink> client;
    PeerId peer = 0;
};

Bytes packetWith(int first, int count) {
    PacketBuilder b;
    for (int i = first; i < first + count; ++i) b.add(encode(Msg::PlayerLeft, ActorRecord{i}));
    return b.take().at(0);
}

TEST(EnetLinks, PacketsForABusyPeerWaitAndLeaveMergedInOrder) {
    Linked l(64 * 1024 * 1024);
    ASSERT_NE(l.peer, 0u);
    // Far more than one reliable window, handed over at once.
    constexpr int kPackets = 400, kPer = 30;
    for (int i = 0; i < kPackets; ++i) l.server.send(l.peer, packetWith(i * kPer, kPer));
    l.server.flush();
    std::vector<int> got;
    int packets = 0;
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && got.size() < static_cast<std::size_t>(kPackets * kPer)) {
        l.server.poll(0);
        l.server.flush();
        while (auto ev = l.client->poll()) {
            if (ev->kind != LinkEvent::Kind::Data) continue;
            ++packets;
            PacketReader r(ev->bytes());
            std::span<const std::uint8_t> m;
            while (r.next(m)) {
                WireReader w(m.subspan(1));
                ActorRecord a;
                ASSERT_TRUE(decode(w, a));
                got.push_back(a.actor);
            }
            ASSERT_FALSE(r.failed());
        }
    }
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kPackets * kPer));
    for (int i = 0; i < kPackets * kPer; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
    EXPECT_LT(packets, kPackets) << "what waited left merged";
}

TEST(EnetLinks, APeerThatReadsNothingIsCutOffWhenTooMuchWaits) {
    Linked l(256 * 1024);
    ASSERT_NE(l.peer, 0u);
    std::optional<ServerEvent> closed;
    auto until = Clock::now() + std::chrono::seconds(10);
    for (int i = 0; Clock::now() < until && !closed; ++i) {
        l.server.send(l.peer, packetWith(i, 200));
        l.server.flush();
        while (auto ev = l.server.poll(0))
            if (ev->kind == ServerEvent::Kind::Closed) closed = ev;
    }
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->peer, l.peer);
    EXPECT_EQ(closed->reason, CloseReason::Overflow) << "cut off for piling up, not timed out";
    EXPECT_EQ(l.server.peerCount(), 0u);
}

TEST(EnetLinks, WhatWaitsForManyIsHeldOnceAndTheTotalCapCutsOnlyThoseWhoDoNotRead) {
    EnetServerOptions o;
    o.port = 0;
    o.maxWaitingBytes = 64 * 1024 * 1024;
    o.maxQueuedBytes = 2 * 1024 * 1024;
    EnetServerLink server(o);
    constexpr int kSilent = 8;
    std::vector<std::unique_ptr<EnetClientLink>> clients;
    for (int i = 0; i <= kSilent; ++i) clients.push_back(std::make_unique<EnetClientLink>("127.0.0.1", server.port()));
    std::vector<PeerId> peers;
    auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until && peers.size() < clients.size()) {
        while (auto ev = server.poll(1))
            if (ev->kind == ServerEvent::Kind::Connected) peers.push_back(ev->peer);
        for (auto& c : clients) c->poll();
    }
    ASSERT_EQ(peers.size(), clients.size());
    // From here on only the first client reads.
    EnetClientLink& reader = *clients[0];
    std::vector<ServerEvent> closes;
    std::size_t sent = 0, received = 0, heldAtOneMiB = 0;
    const std::size_t kPacket = 32 * 1024;
    until = Clock::now() + std::chrono::seconds(10);
    for (int i = 0; Clock::now() < until && closes.size() < kSilent; ++i) {
        Bytes packet{kMagic0, kMagic1, kProtocolVersion};
        packet.resize(kPacket, static_cast<std::uint8_t>(i));
        server.sendShared(peers, packet);
        sent += kPacket;
        server.flush();
        if (closes.empty() && sent >= 1024 * 1024 && heldAtOneMiB == 0) heldAtOneMiB = server.queuedBytes();
        while (auto ev = server.poll(0))
            if (ev->kind == ServerEvent::Kind::Closed) closes.push_back(*ev);
        while (auto ev = reader.poll())
            if (ev->kind == LinkEvent::Kind::Data) received += ev->bytes().size();
    }
    EXPECT_GT(heldAtOneMiB, 0u);
    EXPECT_LE(heldAtOneMiB, 1024 * 1024 + 2 * kPacket) << "one copy for all " << kSilent << " silent peers";
    ASSERT_EQ(closes.size(), static_cast<std::size_t>(kSilent));
    EXPECT_LE(sent, 2 * o.maxQueuedBytes) << "cut at the total cap, long before each peer's own limit";
    for (const ServerEvent& c : closes) {
        EXPECT_NE(c.peer, peers[0]) << "the reader is never cut";
        EXPECT_EQ(c.reason, CloseReason::Overflow);
    }
    EXPECT_LE(server.queuedBytes(), o.maxQueuedBytes);
    EXPECT_EQ(server.peerCount(), 1u);
    until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && received < sent) {
        server.poll(1);
        server.flush();
        while (auto ev = reader.poll())
            if (ev->kind == LinkEvent::Kind::Data) received += ev->bytes().size();
    }
    EXPECT_EQ(received, sent) << "the reader got everything";
}


TEST(EnetLinks, ADroppedPeerFreesItsSlotAtOnceEvenWhenItNeverAnswers) {
    EnetServerOptions o;
    o.port = 0;
    o.maxPeers = 2;
    EnetServerLink server(o);
    std::vector<std::unique_ptr<EnetClientLink>> clients;
    std::vector<PeerId> peers;
    auto connectOne = [&](double seconds) {
        clients.push_back(std::make_unique<EnetClientLink>("127.0.0.1", server.port()));
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        const std::size_t want = peers.size() + 1;
        bool up = false;
        while (Clock::now() < until && !(up && peers.size() == want)) {
            while (auto ev = server.poll(1))
                if (ev->kind == ServerEvent::Kind::Connected) peers.push_back(ev->peer);
            while (auto ev = clients.back()->poll()) up = up || ev->kind == LinkEvent::Kind::Connected;
        }
        return up && peers.size() == want;
    };
    ASSERT_TRUE(connectOne(5));
    ASSERT_TRUE(connectOne(5));
    ASSERT_EQ(peers.size(), 2u);
    // The first client is never serviced again; a close would wait for it to answer.
    server.send(peers[0], Bytes{kMagic0, kMagic1, kProtocolVersion, 1, 64});
    server.drop(peers[0]);
    EXPECT_TRUE(connectOne(2)) << "the slot is free for the next one";
}

}  // namespace
}  // namespace qb::wire
