// One match of 100 peers in one process on the loopback room service, from the master's first
// draw to the end board on every peer: wall time, and its ratio to the match's simulated
// duration. Beside it the baseline: the same 100 peers in the same room, their match scenes
// loaded but not started, stepped over the same simulated duration (the frame without a match).
// The match runs once with the frames one after another and once side by side on every core;
// the second reports its speed-up over the first (the same seed plays the same match).
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "platform/realtime/RoomClient.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/LoopbackServices.h"
#include "tests/match/MatchTestScene.h"

namespace {

constexpr int kPeers = 100;
constexpr double kDt = 0.02;

struct Peer {
    qb::App* app;
    qb::RoomClient* client;
};

// The room, gathered; every peer's match scene built and waiting for the load.
struct Room {
    qb::Simulation sim{2026};
    qb::LoopbackServices& services = qb::useLoopbackServices(sim);
    std::vector<Peer> peers;

    explicit Room(unsigned cores = 1) {
        sim.setCores(cores);
        for (int i = 0; i < kPeers; ++i) {
            auto& app = sim.addApp("P" + std::to_string(i), qb::AppOptions{.consoleLogLevel = "off"});
            peers.push_back({&app, &app.service<qb::RoomClient>()});
        }
        for (auto& p : peers) p.client->connect({"quizbingo-bench", "1", "", false});
        require(sim.run(60, kDt, [&] {
            for (auto& p : peers)
                if (!p.client->isReady()) return false;
            return true;
        }), "connect");
        qb::RoomOptions options;
        options.maxPlayers = kPeers;
        for (auto& p : peers) {
            p.client->setNickName(p.app->name() + "_" + p.client->userId());
            p.client->joinOrCreateRoom("Pelv-Tarnvale_bench_1", options);
            require(sim.run(30, kDt, [&] { return p.client->inRoom(); }), "join");
        }
        require(sim.run(30, kDt, [&] { return peers.back().client->room()->playerCount() == kPeers; }), "gather");
        for (std::size_t i = 0; i < peers.size(); ++i) {
            auto& p = peers[i];
            matchtest::SceneOptions o;
            o.userName = p.app->name();
            o.email = p.app->name() + "@example.org";
            o.nickName = p.client->nickName();
            o.startInactive = true;
            matchtest::AddMatchScene(*p.app, o, [i](const matchtest::MatchScene& s) {
                auto* player = &s.game->object().app().createObject("ScriptedPlayer", s.game->object().parent())
                                    .add<matchtest::ScriptedPlayer>();
                // A mixed room: some always right, some mostly wrong, some never answer.
                player->answerDelay = 1.0 + static_cast<double>(i % 7);
                player->tapCells = i % 2 == 0;
                player->policy = [i](const Question&) {
                    auto* g = GameMngr::Instance();
                    if (i % 5 == 4) return matchtest::ScriptedPlayer::Reply::None;
                    if (i % 3 == 2 && g->curRanNumber % 2 == 0) return matchtest::ScriptedPlayer::Reply::Wrong;
                    return matchtest::ScriptedPlayer::Reply::Correct;
                };
            });
        }
        sim.step(kDt);
    }
    static void require(bool ok, const char* what) {
        if (!ok) throw std::runtime_error(std::string("bench set-up failed: ") + what);
    }
    bool allEnded() {
        for (auto& p : peers)
            if (!matchtest::CurrentScene(*p.app).ui->endSessionShown) return false;
        return true;
    }
    bool masterDrew() { return matchtest::CurrentScene(*peers.front().app).game->ranGeneratedNumberMsgCached.has_value(); }
};

double matchSeconds = 0;  // the simulated duration measured by the match, for the baseline
double oneCoreWall = 0;   // the match's wall time with its frames one after another

// range(0): the cores (1: one after another; 0: every core).
void BM_Match100Peers(benchmark::State& state) {
    const auto cores = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Room room(cores);
        for (auto& p : room.peers) matchtest::Load(*p.app);
        Room::require(room.sim.run(30, kDt, [&] { return room.masterDrew(); }), "first draw");
        const double from = room.sim.time();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        bool ended = room.sim.run(4000, kDt, [&] { return room.allEnded(); });
        auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        Room::require(ended, "the match did not end");
        matchSeconds = room.sim.time() - from;
        state.counters["sim_s"] = matchSeconds;
        state.counters["wall_s"] = wall;
        state.counters["wall_per_sim"] = wall / matchSeconds;
        state.counters["rounds"] = matchtest::CurrentScene(*room.peers.front().app).game->curNumOfNewRanNumGenerations;
        state.counters["cores"] = room.sim.cores();
        state.counters["side_by_side_steps"] = static_cast<double>(room.sim.sideBySideSteps());
        if (cores == 1) oneCoreWall = wall;
        else if (oneCoreWall > 0) state.counters["speedup_vs_1_core"] = oneCoreWall / wall;
        rusage u{};
        getrusage(RUSAGE_SELF, &u);  // the process's peak over the run, shared out per App
        state.counters["peak_rss_mib_per_app"] = static_cast<double>(u.ru_maxrss) / 1024.0 / kPeers;
        state.ResumeTiming();
    }
}

void BM_Idle100Peers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Room room;
        const double seconds = matchSeconds > 0 ? matchSeconds : 600;
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        room.sim.run(seconds, kDt);
        auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["sim_s"] = seconds;
        state.counters["wall_s"] = wall;
        state.counters["wall_per_sim"] = wall / seconds;
    }
}

BENCHMARK(BM_Match100Peers)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Idle100Peers)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
