// 10,000 running tweens on 10,000 objects, stepped for 1,000 frames at 60 frames a second,
// beside the same App with the same objects and no tweens (the empty frame). The cost of one
// tween for one frame is the difference per frame divided by 10,000; it is printed at the end as
// nanoseconds and as a ratio to the empty frame.
//
// The tweens are a mix of what the screens run: scale tweens looping back and forth, position
// shakes, rotations and colour-free jumps, all looping for ever so that all 10,000 run in every
// frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/tween/Tweens.h"

namespace {

constexpr int kTweens = 10000;
constexpr int kFrames = 1000;
constexpr double kDt = 1.0 / 60;

struct World {
    qb::App app{qb::AppOptions{.name = "bench", .seed = 1, .consoleLogLevel = "off"}};
    explicit World(bool tweens) {
        for (int i = 0; i < kTweens; ++i) {
            auto& o = app.createObject("o" + std::to_string(i));
            if (!tweens) continue;
            qb::TweenHandle h;
            switch (i % 4) {
                case 0: h = qb::tween::scaleTo(o, 1.2f, 0.5f); break;
                case 1: h = qb::tween::shakePosition(o, 0.5f, 10.0f, 10, 90, false, true); break;
                case 2: h = qb::tween::rotateTo(o, qb::Vec3{0, 0, 15}, 0.5f); break;
                default: h = qb::tween::jumpLocal(o, {0, 50, 0}, 50, 3, 2.0f, true); break;
            }
            h.setLoops(-1, qb::LoopType::Yoyo);
        }
        app.step(kDt);
    }
};

void runFrames(benchmark::State& state, bool tweens) {
    World w(tweens);
    long frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) w.app.step(kDt);
        frames += kFrames;
    }
    if (tweens && w.app.service<qb::TweenManager>().activeCount() != kTweens) state.SkipWithError("tweens stopped");
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_EmptyFrame(benchmark::State& state) { runFrames(state, false); }
void BM_TweenFrame(benchmark::State& state) { runFrames(state, true); }

// Keeps each benchmark's time per frame to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerFrame;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find("frames");
            if (it == r.counters.end() || it->second.value <= 0 || r.iterations <= 0) continue;
            // Both the time and the frame count are totals over every iteration.
            nsPerFrame[r.run_name.function_name] = r.real_accumulated_time * 1e9 / it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TweenFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double empty = reporter.nsPerFrame["BM_EmptyFrame"];
    const double full = reporter.nsPerFrame["BM_TweenFrame"];
    if (empty > 0 && full > 0) {
        const double perTween = (full - empty) / kTweens;
        std::printf("\nempty frame: %.0f ns; frame with %d tweens: %.0f ns\n", empty, kTweens, full);
        std::printf("one tween for one frame: %.1f ns = %.4f of the empty frame\n", perTween, perTween / empty);
    }
    benchmark::Shutdown();
    return 0;
}
