// The sign-up form's e-mail check on ordinary addresses and on a pathological 10 000-character
// near-miss (many labels and no valid ending), which a backtracking engine cannot finish.
#include <benchmark/benchmark.h>

#include <string>

#include "lobby/EmailAddress.h"

namespace {

std::string nearMiss(std::size_t length) {
    std::string s = "ann@";
    while (s.size() + 11 < length) s += "aaaaaaaaa-.";
    s += "a1";  // not a top-level domain: every split of the labels has to be refused
    return s;
}

void BM_EmailOrdinary(benchmark::State& state) {
    const std::string text = "ann.marie-smith@mail.example.org";
    for (auto _ : state) benchmark::DoNotOptimize(lobby::MatchesEmailPattern(text));
}
BENCHMARK(BM_EmailOrdinary);

void BM_EmailPathological(benchmark::State& state) {
    const std::string text = nearMiss(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(lobby::MatchesEmailPattern(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EmailPathological)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
