#pragma once
// Peers with the game's whole scene (lobby and match) in one Simulation on the loopback room
// service: each signs up through its own form, as a player would type it.
#include <memory>
#include <string>
#include <vector>

#include "app/LobbyScene.h"
#include "app/MatchScene.h"
#include "platform/realtime/RoomClient.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/LoopbackServices.h"

namespace lobbytest {

struct Peer {
    qb::App* app = nullptr;
    qb::RoomClient* client = nullptr;
    qb::LobbySceneParts lobby;
    qb::MatchSceneParts match;
    qb::LogCapture* log = nullptr;
};

struct PeerOptions {
    std::string campaign = "Alpha";
    int campaignId = 11;
    int waitSeconds = 90;
    int maxPlayers = 100;
    bool reachable = true;
};

class Peers {
public:
    explicit Peers(std::uint64_t seed = 3);

    Peer& add(const std::string& name, const PeerOptions& options = {});
    // Every peer connects (as the launch-time check's close does) and reaches the lobby.
    bool connectAll();
    // Fills the form, ticks the consent and presses the submit on the next fixed step.
    void fill(Peer& p, const std::string& name, const std::string& email, const std::string& division);
    bool submit(Peer& p);  // false when the submit button is not interactable
    bool signUp(Peer& p, const std::string& name, const std::string& email, const std::string& division);
    void frames(int n = 5) {
        for (int i = 0; i < n; ++i) sim.step(0.02);
    }
    bool runUntil(const std::function<bool()>& done, double seconds = 10) { return sim.run(seconds, 0.02, done); }

    qb::Simulation sim;
    qb::LoopbackServices& services;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace lobbytest
