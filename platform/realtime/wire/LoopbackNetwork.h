#pragma once
// An in-process network for the simulation and the demo: client links and one server end that
// deliver on a simulated clock. Each connection behaves like a reliable ordered channel over a
// lossy wire: a lost transmission is sent again after a delay, a duplicate is discarded by its
// sequence number, jitter is undone by the receiver's reorder buffer. Every random draw comes
// from one seeded generator in one function (transmit), so a seed replays a run exactly.
//
// A link that is cut off, or whose owner vanished without closing it, hears nothing more, and
// each side still alive sees it close with a timeout once the timeout has passed.
//
// Thread-safe: every call holds the network's lock.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/realtime/wire/Link.h"

namespace qb::wire {

struct LoopbackFaults {
    double latency = 0;         // seconds, each way
    double jitter = 0;          // extra delay, uniform in [0, jitter]
    double loss = 0;            // chance that one transmission is lost (and sent again)
    double duplicate = 0;       // chance that a second copy arrives
    double resendDelay = 0.2;   // seconds until a lost transmission is sent again
    double timeout = 10;        // silence after which a cut link closes
};

struct LoopbackStats {
    std::uint64_t packets = 0;            // transmissions, copies and resends included
    std::uint64_t bytes = 0;
    std::uint64_t lost = 0;
    std::uint64_t duplicated = 0;
    std::uint64_t duplicatesDropped = 0;  // copies the receivers threw away
    std::uint64_t cutDropped = 0;         // transmissions swallowed by a cut
    // A hash of every delivery (which connection, which way, which packet, when) in its order:
    // two runs that deliver the same are equal here.
    std::uint64_t trail = 0xCBF29CE484222325ull;
};

class LoopbackNetwork {
public:
    explicit LoopbackNetwork(std::uint64_t seed = 1);
    ~LoopbackNetwork();
    LoopbackNetwork(const LoopbackNetwork&) = delete;
    LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

    // Faults of every link, and of the links with one label (these win).
    void setFaults(const LoopbackFaults& faults);
    void setFaults(std::string_view label, const LoopbackFaults& faults);
    // A new connection; label names its owner for faults and cuts (the App's name, say).
    std::unique_ptr<ClientLink> connect(std::string label);
    ServerLink& server();

    void advance(double dt);
    double now() const;
    // Every link with this label goes silent both ways from now on.
    void cutOff(std::string_view label);
    // The links with this label are out for `seconds` from now, then back: nothing reaches
    // either end meanwhile, and what was sent or under way arrives once the outage is over (the
    // reliable channel sends it again). Shorter than the timeout, no link closes. Links made
    // later with the label are out too.
    void outage(std::string_view label, double seconds);
    std::size_t openConnections() const;
    LoopbackStats stats() const;

    // Frames of several Apps side by side, each on its own thread and lane (its index in the
    // order the Apps run one after another): between beginFrames and endFrames what a lane's
    // links do is kept and applied after the frames, lane by lane, so that every draw and queue
    // of the wire is as when the Apps' frames run in that order. A lane's thread enters it
    // before its App's frame and leaves it after. What a lane cannot have without the lanes
    // before it (the handshake of a link it makes, a call on the network as a whole) waits
    // until they have ended. Called on one thread, outside any frame: begin and end.
    void beginFrames(std::size_t lanes);
    void enterLane(std::size_t lane);
    void leaveLane(std::size_t lane);
    void endFrames();
    // Polls whose answer, given during the frames, differed from the one the same call gave when
    // it was applied in its lane's turn: 0 unless the order of the Apps was lost.
    std::uint64_t orderMismatches() const;

    struct Hub;

private:
    std::shared_ptr<Hub> hub_;
    std::unique_ptr<ServerLink> server_;
};

}  // namespace qb::wire
