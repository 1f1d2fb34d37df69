#pragma once
// The demo's way through the lobby, as players would go: every player's lobby connects, each
// player types the sign-up form (scripted key and pointer input into the real fields), the real
// lobby joins or creates the room, the master's countdown runs out and the master answers its
// question with "start", and the master's "LoadGameData" starts the match everywhere.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qb {

class App;
class Simulation;

struct DemoSignUp {
    App* app = nullptr;
    std::string name;
    std::string email;
    std::string division;
    double joinDelay = 0;  // simulated seconds this player waits before typing the form (a late joiner)
};

struct DemoLobbyResult {
    bool ok = false;
    std::string error;
    std::string roomName;
    std::string masterName;
    double countdownEndedAt = 0;  // simulated seconds
};

// What the content store and the selection do for the lobby and the report once a campaign is
// downloaded: the selected campaign and language, the campaign's id, the report's link.
void SelectDemoCampaign(App& app, const std::string& campaignName, const std::string& language, int campaignId,
                        const std::string& contentBaseAddress);

// "host:port" with a port of 1 to 65535.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port);

// Keeps the simulation's clock at most `pace` times ahead of the real clock (a pre-step that
// sleeps), for services that run outside the simulation.
void PaceToRealTime(Simulation& sim, double pace);

// Connects, signs everyone up in order (the first creates the room), waits out the master's
// countdown and starts. `dt` is the simulated frame time; each step is given `stepSeconds`.
DemoLobbyResult RunDemoLobby(Simulation& sim, const std::vector<DemoSignUp>& players, double dt, double stepSeconds);

// Steps until the master's report has an answer from the content server (stored or not), or
// `seconds` have passed; true when a reply arrived.
bool WaitForReportReply(Simulation& sim, App& master, double dt, double seconds);

}  // namespace qb
