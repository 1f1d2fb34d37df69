// Frames side by side on the loopback network: several threads, each one App's frame (a lane),
// make the same wire as one thread running the frames in lane order: the same arrivals at the
// server, the same answers to every poll, the same draws.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/realtime/wire/LoopbackNetwork.h"

namespace qb::wire {
namespace {

constexpr std::size_t kLanes = 4;
constexpr int kRounds = 24;

std::vector<std::uint8_t> num(int i) { return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}; }
int numOf(const std::vector<std::uint8_t>& d) { return d.size() == 2 ? d[0] | (d[1] << 8) : -1; }

std::string describe(const LinkEvent& ev) {
    std::ostringstream s;
    s << static_cast<int>(ev.kind) << "/" << static_cast<int>(ev.reason);
    if (ev.data) s << "/" << numOf(*ev.data);
    return s.str();
}

// Each lane is one App with its own links; the server echoes what it gets and closes one peer.
struct World {
    explicit World(const LoopbackFaults& faults) : net(99) {
        net.setFaults(faults);
        for (std::size_t i = 0; i < kLanes; ++i) {
            links.emplace_back();
            links.back().push_back(net.connect("L" + std::to_string(i)));
        }
        for (int k = 0; k < 100; ++k) serve(nullptr);
        for (auto& own : links)
            for (auto& l : own)
                while (l->poll()) {
                }
    }

    void serve(std::vector<std::string>* trace) {
        net.advance(0.02);
        while (auto ev = net.server().poll(0)) {
            if (trace)
                trace->push_back("server " + std::to_string(ev->peer) + " " + std::to_string(static_cast<int>(ev->kind)) + " " +
                                 std::to_string(numOf(ev->data)));
            if (ev->kind == ServerEvent::Kind::Data) {
                net.server().send(ev->peer, num(numOf(ev->data) + 1));
                if (++served == 40) net.server().close(ev->peer);
            }
        }
    }

    // One frame of lane i in round r: it reads what came, sends, and now and then makes a link
    // and reads it at once, closes one, drops one or cuts another lane off.
    void frame(std::size_t i, int r, std::vector<std::string>& heard) {
        auto& own = links[i];
        for (std::size_t k = 0; k < own.size(); ++k) {
            if (!own[k]) continue;
            while (auto ev = own[k]->poll()) heard.push_back(std::to_string(k) + ":" + describe(*ev));
            own[k]->send(num(r * 1000 + static_cast<int>(i) * 100 + static_cast<int>(k)));
        }
        if (r % 5 == static_cast<int>(i) % 5) {
            own.push_back(net.connect("L" + std::to_string(i)));
            while (auto ev = own.back()->poll()) heard.push_back("new:" + describe(*ev));
            own.back()->send(num(r * 1000 + 999));
        }
        if (r == 7 && i == 1) own.front()->close();
        if (r == 9 && i == 2) own.back().reset();
        if (r == 11 && i == 0) net.cutOff("L3");
    }

    LoopbackNetwork net;
    std::vector<std::vector<std::unique_ptr<ClientLink>>> links;
    int served = 0;
};

// Everything the wire did, the server's view and every lane's, round by round.
std::vector<std::string> play(const LoopbackFaults& faults, bool sideBySide) {
    World w(faults);
    std::vector<std::string> trace;
    for (int r = 0; r < kRounds; ++r) {
        w.serve(&trace);
        std::vector<std::vector<std::string>> heard(kLanes);
        if (!sideBySide) {
            for (std::size_t i = 0; i < kLanes; ++i) w.frame(i, r, heard[i]);
        } else {
            w.net.beginFrames(kLanes);
            std::vector<std::thread> threads;
            // The last lane starts first: nothing may hang on which thread runs first.
            for (std::size_t i = kLanes; i-- > 0;)
                threads.emplace_back([&, i] {
                    w.net.enterLane(i);
                    w.frame(i, r, heard[i]);
                    w.net.leaveLane(i);
                });
            for (auto& t : threads) t.join();
            w.net.endFrames();
        }
        for (std::size_t i = 0; i < kLanes; ++i)
            for (auto& h : heard[i]) trace.push_back("round " + std::to_string(r) + " lane " + std::to_string(i) + " " + h);
    }
    for (int k = 0; k < 100; ++k) w.serve(&trace);
    const LoopbackStats s = w.net.stats();
    trace.push_back("stats " + std::to_string(s.packets) + " " + std::to_string(s.bytes) + " " + std::to_string(s.lost) + " " +
                 std::to_string(s.duplicated) + " " + std::to_string(s.duplicatesDropped) + " " + std::to_string(s.cutDropped) + " " +
                    std::to_string(s.trail));
    trace.push_back("open " + std::to_string(w.net.openConnections()) + " mismatches " + std::to_string(w.net.orderMismatches()));
    return trace;
}

TEST(LoopbackLanes, FramesSideBySideMakeTheWireOfFramesInTurn) {
    const struct {
        const char* name;
        LoopbackFaults faults;
    } cases[] = {
        // A link made in a frame hears its handshake in the same frame.
        {"a calm wire", {}},
        // ... or not, as the draws decide.
        {"jitter and loss with no latency", {.jitter = 0.03, .loss = 0.3, .duplicate = 0.2, .resendDelay = 0.05}},
        {"latency, loss and timeouts", {.latency = 0.05, .jitter = 0.05, .loss = 0.2, .duplicate = 0.2, .timeout = 0.3}},
    };
    for (const auto& c : cases) {
        const auto inTurn = play(c.faults, false);
        const auto sideBySide = play(c.faults, true);
        EXPECT_EQ(sideBySide, inTurn) << c.name;
        EXPECT_GT(inTurn.size(), 200u) << c.name;
        EXPECT_EQ(inTurn.back().substr(inTurn.back().size() - 12), "mismatches 0") << c.name;
    }
}

// A frame that moves the whole network on (which no App's frame does) breaks the order: what it
// delivers reaches a later lane in turn, not in that lane's view. The answers given are checked
// against the answers in turn, and each one that differs is counted.
TEST(LoopbackLanes, APollAnsweredOutOfItsTurnIsCounted) {
    World w({.latency = 0.05});
    for (const bool late : {false, true}) {
        auto& l1 = *w.links[1].front();
        l1.send(num(late ? 2 : 1));
        for (int k = 0; k < 10; ++k) w.serve(nullptr);
        while (l1.poll()) {
        }
        w.net.server().send(2, num(7));  // lane 1's link, the second made
        w.net.beginFrames(2);
        std::optional<LinkEvent> heard;
        std::thread first([&] {
            w.net.enterLane(0);
            if (late) w.net.advance(0.1);
            w.net.leaveLane(0);
        });
        first.join();
        std::thread second([&] {
            w.net.enterLane(1);
            heard = l1.poll();
            w.net.leaveLane(1);
        });
        second.join();
        w.net.endFrames();
        EXPECT_FALSE(heard) << late;
        EXPECT_EQ(w.net.orderMismatches(), late ? 1u : 0u) << late;
        for (int k = 0; k < 10; ++k) w.serve(nullptr);
        while (l1.poll()) {
        }
    }
}

}  // namespace
}  // namespace qb::wire
