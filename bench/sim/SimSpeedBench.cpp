// The demo's match as a simulation speed: simulated seconds of the match per wall second, for
// 4 and 10 players, beside the baseline of the same Apps stepped idle (their scenes loaded,
// nothing started) over the same simulated time in the same run. Peak RSS per App is the
// process's peak after the run divided by the players (one process: an upper bound).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>

#include "app/Demo.h"
#include "app/MainScene.h"
#include "app/Settings.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/LoopbackServices.h"

namespace {

double peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Seconds of game time and of wall time of the match, read from the demo's last line.
bool playDemo(int players, unsigned cores, double& gameSeconds, double& wallSeconds) {
    std::string error;
    auto settings = qb::Settings::load(std::string(QB_SOURCE_DIR) + "/resources", "", "", &error);
    if (!settings) return false;
    qb::DemoOptions o;
    o.players = players - 1;
    o.cores = cores;
    o.outDir = "/tmp/bench-sim-demo-" + std::to_string(players);
    std::ostringstream out, err;
    if (qb::RunDemo(o, *settings, out, err) != 0) return false;
    std::smatch m;
    std::string text = out.str();
    static const std::regex line(R"(after ([0-9.]+) s of game time \([0-9]+ frames\) in ([0-9.]+) s)");
    if (!std::regex_search(text, m, line)) return false;
    gameSeconds = std::stod(m[1]);
    wallSeconds = std::stod(m[2]);
    return true;
}

// The same number of Apps with the game's scene, stepped over `seconds` with nothing to do.
double idleWallSeconds(int players, double seconds) {
    std::string error;
    auto settings = qb::Settings::load(std::string(QB_SOURCE_DIR) + "/resources", "", "", &error);
    qb::Simulation sim(1);
    qb::useLoopbackServices(sim);
    for (int i = 0; i < players; ++i) {
        auto& app = sim.addApp("p" + std::to_string(i), qb::AppOptions{.consoleLogLevel = "off"});
        qb::registerScenes(app, *settings);
        app.loadScene(0);
    }
    auto t0 = std::chrono::steady_clock::now();
    sim.run(seconds, 0.02);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// range(0): players; range(1): cores (1: one frame after another; 0: every core), beside the
// same demo on one core in the same run.
void BM_DemoMatch(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const auto cores = static_cast<unsigned>(state.range(1));
    double game = 0, wall = 0;
    for (auto _ : state)
        if (!playDemo(players, cores, game, wall)) state.SkipWithError("the demo did not finish");
    if (cores != 1) {
        double oneGame = 0, oneWall = 0;
        if (playDemo(players, 1, oneGame, oneWall) && wall > 0) state.counters["speedup_vs_1_core"] = oneWall / wall;
    }
    double idle = idleWallSeconds(players, game);
    state.counters["game_s"] = game;
    state.counters["wall_s_incl_setup"] = wall;
    state.counters["x_real_time"] = wall > 0 ? game / wall : 0;
    state.counters["idle_x_real_time"] = idle > 0 ? game / idle : 0;
    state.counters["peak_rss_mib_per_app"] = peakRssMiB() / players;
}

}  // namespace

BENCHMARK(BM_DemoMatch)->Args({4, 1})->Args({4, 0})->Args({10, 1})->Args({10, 0})->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
