// One App with 1,000 components, each running a routine that waits 0.1 s in a loop, stepped
// for 60 simulated seconds at 50 frames a second; beside it the same App with the same
// components and no routines (the empty frame). The cost of one resume is the difference per
// frame divided by the resumes per frame.
#include <benchmark/benchmark.h>

#include "platform/runtime/App.h"

namespace {

constexpr int kComponents = 1000;
constexpr double kDt = 0.02;
constexpr int kFrames = 3000;  // 60 s

class Ticker : public qb::Component {
public:
    long resumes = 0;
    qb::Routine loop() {
        for (;;) {
            co_await qb::waitSeconds(0.1);
            ++resumes;
        }
    }
};

struct World {
    qb::App app{qb::AppOptions{.name = "bench", .consoleLogLevel = "off"}};
    std::vector<Ticker*> tickers;
    explicit World(bool routines) {
        for (int i = 0; i < kComponents; ++i) {
            auto& t = app.createObject("t" + std::to_string(i)).add<Ticker>();
            tickers.push_back(&t);
            if (routines) t.startRoutine(t.loop());
        }
        app.step(kDt);
    }
    long resumes() const {
        long n = 0;
        for (auto* t : tickers) n += t->resumes;
        return n;
    }
};

void runFrames(benchmark::State& state, bool routines) {
    World w(routines);
    long frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) w.app.step(kDt);
        frames += kFrames;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["resumes_per_frame"] = static_cast<double>(w.resumes()) / static_cast<double>(frames + 1);
}

void BM_EmptyFrame(benchmark::State& state) { runFrames(state, false); }
void BM_RoutineFrame(benchmark::State& state) { runFrames(state, true); }

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RoutineFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
