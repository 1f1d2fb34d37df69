// 100 players sign up at once and join rooms of 4 on a running quizbingo-server, each with the
// game's whole scene; every room's master starts as soon as its room is full. Reports the time
// until every room is full and started (simulated and wall time) and the server's CPU time per
// join. Run by hand (make bench); the figures go to the notes.
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/DemoLobby.h"
#include "app/MainScene.h"
#include "lobby/ClientManager.h"
#include "lobby/LobbyManager.h"
#include "platform/net/Reachability.h"
#include "platform/realtime/RoomClient.h"
#include "platform/realtime/wire/ServiceLinks.h"
#include "platform/sim/Simulation.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "tests/support/TestProcess.h"

namespace {

constexpr int kPlayers = 100;
// kPlayers has to be a multiple of this. 100 players make 25 full rooms; with a remainder the last
// room would not fill and the run would end at its time limit.
constexpr int kRoomSize = 4;
// Simulated seconds per step, so 50 steps make one simulated second.
constexpr double kDt = 0.02;
constexpr double kPace = 10;  // simulated seconds per real second

// User and system CPU seconds of a process so far.
double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    // Gives -1 when there is no stat text to read, for example because the process is gone.
    if (close == std::string::npos) return -1;
    // The text after the last parenthesis starts at field 3; user and system time are fields 14
    // and 15, in clock ticks.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
    const std::string server = std::string(QB_BINARY_DIR) + "/quizbingo-server";
    qb::test::TestProcess proc({server, "--port", "0"}, "/dev/null");
    // A process that did not start is not read from; the empty result then takes the same error
    // path as a missing or malformed line.
    auto line = proc.started() ? proc.readLine(10) : std::nullopt;  // "quizbingo-server listening on HOST:PORT"
    if (!line || line->rfind(':') == std::string::npos) {
        std::fprintf(stderr, "join bench: %s did not start\n", server.c_str());
        return 1;
    }
    const int port = std::stoi(line->substr(line->rfind(':') + 1));

    qb::Simulation sim(7);
    struct Player {
        qb::App* app;
        qb::LobbySceneParts lobby;
    };
    std::vector<Player> players;
    for (int i = 0; i < kPlayers; ++i) {
        qb::AppOptions ao;
        ao.consoleLogLevel = "off";
        auto& app = sim.addApp("P" + std::to_string(i), ao);
        app.service<qb::Reachability>().setMode(qb::ReachabilityMode::Always);
        auto& links = app.service<qb::wire::ServiceLinks>();
        // The port the child printed has to be in place before ConnectToMasterServer is called
        // further down.
        links.port = static_cast<std::uint16_t>(port);
        app.service<qb::Preferences>().setText("SelectedCampaignPrefs", "Bench");
        qb::LobbySceneOptions lo;
        lo.appSettings.appId = "quizbingo-bench";
        // The same constant decides below when a master may start, so the room limit and the start
        // condition cannot drift apart.
        lo.maxAllowedPlayers = kRoomSize;
        lo.gameNameForRoom = "G";
        lo.looks = false;
        qb::MatchSceneOptions mo;
        mo.looks = false;
        // The options are captured by copy because lo and mo end with this pass of the loop, while
        // the app keeps the builder.
        app.addScene("Main", [lo, mo](qb::App& a) {
            qb::BuildGameScene(a, lo, mo);
            // Gives every player the same campaign ID, 1, in place of whatever the scene set up.
            a.findComponent<LobbyManager>(true)->campaignID = [] { return 1; };
        });
        app.loadScene(0);
        // The parts are looked up after the load, since the pointers kept here refer to objects of
        // the loaded scene.
        players.push_back({&app, qb::FindLobbyScene(app)});
    }
    // The server is a separate process on the real clock, so simulated time is tied to it: at pace
    // 10 a step of 0.02 s takes 2 ms of real time.
    qb::PaceToRealTime(sim, kPace);
    for (auto& p : players) p.app->callInto([&] { p.lobby.lobby->ConnectToMasterServer(); });
    auto all = [&](auto test) {
        for (auto& p : players)
            if (!test(p)) return false;
        return true;
    };
    // The second wait begins only after the first has succeeded: everyone in the lobby first, then
    // everyone's form on screen. The 120 simulated seconds are about 12 real ones at this pace.
    if (!sim.run(120, kDt, [&] { return all([](Player& p) { return p.app->service<qb::RoomClient>().inLobby(); }); }) ||
        !sim.run(10, kDt, [&] { return all([](Player& p) { return p.lobby.registrationCanvas->activeInHierarchy(); }); })) {
        // The two counts show how far the players got: ready but outside the lobby, or in the
        // lobby without a form.
        int inLobby = 0, ready = 0;
        for (auto& p : players) {
            inLobby += p.app->service<qb::RoomClient>().inLobby() ? 1 : 0;
            ready += p.app->service<qb::RoomClient>().isReady() ? 1 : 0;
        }
        std::fprintf(stderr, "join bench: not every player reached the sign-up form (%d in the lobby, %d ready)\n",
                     inLobby, ready);
        return 1;
    }
    for (std::size_t i = 0; i < players.size(); ++i) {
        auto& p = players[i];
        p.app->callInto([&] {
            p.lobby.name->setText("Player" + std::to_string(i));
            p.lobby.email->setText("player" + std::to_string(i) + "@example.org");
            p.lobby.division->setText("North");
            p.lobby.consentToggle->setIsOn(true);
        });
    }
    // Five steps pass between filling in the forms and the first press, and they stay outside the
    // measured span.
    sim.run(0.1, kDt);

    // Everyone submits at once; a player whose join fails gets the form back and sends it again.
    const double cpuBefore = cpuSeconds(proc.pid());
    // The starting values are taken after connecting and filling in the forms, so the figures
    // cover joining and starting alone.
    const double simStart = sim.time();
    const auto wallStart = std::chrono::steady_clock::now();
    int submits = 0;
    auto step = [&] {
        for (auto& p : players) {
            auto& c = p.app->service<qb::RoomClient>();
            // While a join is under way at least one of these tests is meant to fail, which keeps
            // a player from pressing again; once they all hold again, the form is sent once more.
            if (!c.inRoom() && c.isReady() && !p.lobby.lobby->regBtnPressed && p.lobby.submit->isInteractable()) {
                p.app->callInto([&] { p.lobby.submit->press(); });
                // 100 at the end means each player needed one press; anything above that is
                // repeats.
                ++submits;
            }
            // The room is null outside a room. Testing isOpen as well stops the master from
            // calling StartGamePlay again once the room has closed.
            const auto* room = c.room();
            if (room && c.isMasterClient() && room->isOpen() && room->playerCount() == kRoomSize)
                p.app->callInto([&] { p.lobby.lobby->StartGamePlay(); });
        }
    };
    // The presses are made from within the stop condition, so they happen whenever run tests it.
    // The limit of 600 simulated seconds is about one real minute.
    const bool done = sim.run(600, kDt, [&] {
        step();
        // Each player's own flag is tested, so the wait lasts until the start has reached the
        // other players and not just the masters.
        return all([](Player& p) { return p.lobby.clientManager->m_IsGameStarted; });
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = cpuSeconds(proc.pid()) - cpuBefore;
    // Counted separately because a run that hits its limit may still have started some rooms; the
    // CPU time is divided by this number.
    int started = 0;
    for (auto& p : players) started += p.lobby.clientManager->m_IsGameStarted ? 1 : 0;
    std::printf("join bench: %d players, rooms of %d: %s after %.1f s simulated (%.1f s wall at %.0fx), %d submits\n",
                kPlayers, kRoomSize, done ? "every room full and started" : "NOT every room started",
                sim.time() - simStart, wall, kPace, submits);
    // 0.5 s of CPU over 100 started players prints as 5.00 ms per join; with none started it
    // prints 0 instead of dividing by zero.
    std::printf("join bench: %d of %d players in a started match; server CPU %.3f s, %.2f ms per join\n", started,
                kPlayers, cpu, started > 0 ? cpu * 1000 / started : 0.0);
    // A run that hit its limit ends with a failing status, so a calling script or make notices it.
    return done ? 0 : 1;
}
