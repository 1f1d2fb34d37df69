#pragma once
// Peers of a simulated match: Apps in one Simulation on the loopback room service, gathered in
// one room in join order (the first is the master), each with the match scene and a scripted
// player, started together as the master's load message would start them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/match/MatchTestScene.h"
#include "match/MessageBus.h"
#include "platform/realtime/RoomClient.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/LoopbackServices.h"

namespace matchsim {

// Notes what the match loop and the head report on one peer's bus, with the time.
class Watcher : public qb::Component {
public:
    struct Event {
        double at;
        MSG_ID id;
        int round;        // the round counter right after the message was handled
        bool inTicket;    // the current roll's number is in the pool
        int number;       // the current roll's number
        int categoryCode;  // a question selector's category code, else -1
    };
    std::vector<Event> events;
    std::vector<Event> of(MSG_ID id) const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.id == id) out.push_back(e);
        return out;
    }
    // The first event of `id` at or after `t`.
    const Event* next(MSG_ID id, double t) const {
        for (const auto& e : events)
            if (e.id == id && e.at >= t) return &e;
        return nullptr;
    }

protected:
    void onStart() override;
};

struct Peer {
    qb::App* app = nullptr;
    qb::RoomClient* client = nullptr;
    std::string name;
    matchtest::SceneOptions options;
    matchtest::ScriptedPlayer* player = nullptr;
    Watcher* watcher = nullptr;
    int builds = 0;

    matchtest::MatchScene scene() const { return matchtest::CurrentScene(*app); }
    qb::LogCapture& log() const { return app->captureLog(); }
    bool isMaster() const { return client->isMasterClient(); }
    // The match network of this peer's loop (for fault injection on what it hears).
    RoomMatchNetwork* network() const;
};

class MatchSim {
public:
    explicit MatchSim(std::uint64_t seed = 7);

    // A peer named `name`; options other than the names and the view come from `base`.
    Peer& add(const std::string& name, matchtest::SceneOptions base = {});
    // Connects every peer, gathers them in one room in the order they were added and builds
    // their match scenes. Nothing starts yet.
    void gather(const std::string& room = "Pelv-Tarnvale_match_1");
    // Sets every peer's start flag in the same frame.
    void start();

    void step(double dt = 0.02) { sim.step(dt); }
    bool runUntil(const std::function<bool()>& cond, double seconds) { return sim.run(seconds, 0.02, cond); }
    void run(double seconds) { sim.run(seconds, 0.02); }
    double now() const { return sim.time(); }

    qb::AppSettings settings{"quizbingo-test", "1", "", false};
    qb::Simulation sim;
    qb::LoopbackServices& services;
    std::vector<std::unique_ptr<Peer>> peers;
    Peer& operator[](std::size_t i) { return *peers.at(i); }
};

}  // namespace matchsim
