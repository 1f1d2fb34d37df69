// The whole catalogue download of samples/content from quizbingo-content on 127.0.0.1: the
// game's pipeline (request, filter, every file written, every picture decoded and re-encoded,
// every medium fetched one after another, pictures encoded and files written on worker threads), frames stepped as fast as
// they go so the pipeline's fixed pauses cost frames only; its wall time, the media's network time
// and the workers' decode/encode and write times, and the time to each writing step; beside the
// curl program fetching the same files (the catalogue and every medium the pipeline fetches) in
// one run. Goal: the pipeline within 2x the bare fetch.
// Bounded: fixed iteration counts, loopback only. Run by hand: build/bench/content/bench_content
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

#include "app/ContentScene.h"
#include "app/MainScene.h"
#include "content/ContentLinks.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/runtime/App.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
    qb::test::TempDir dir;
    std::unique_ptr<qb::test::TestProcess> server;
    std::string base;
    std::string curl = qb::test::findProgram("curl");
    std::filesystem::path curlConfig;
    std::size_t files = 0;

    Fixture() {
        const std::string program = (qb::test::binaryDir() / "services/content/quizbingo-content").string();
        server = std::make_unique<qb::test::TestProcess>(std::vector<std::string>{
            program, "--root", (qb::test::sourceDir() / "samples/content").string(), "--port", "0", "--bind",
            "127.0.0.1", "--reports", (dir.path() / "reports").string(), "--log-level", "warn"});
        auto line = server->readLine(20);
        if (line && line->find("http://") != std::string::npos) base = line->substr(line->find("http://"));
    }
    ~Fixture() {
        if (server) server->signalAndWait(SIGTERM, 10);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Split {
    double wall = 0, network = 0, codec = 0, writes = 0;
    std::size_t media = 0, bytes = 0;
    std::array<double, 27> steps{};  // wall seconds from the start to each writing step
};
std::vector<Split> gPipeline;
std::vector<double> gCurl;

template <class T> double median(std::vector<T> v, double T::*field) {
    std::vector<double> x;
    for (auto& e : v) x.push_back(e.*field);
    std::sort(x.begin(), x.end());
    return x.empty() ? 0 : x[x.size() / 2];
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_Pipeline_SampleCatalogue(benchmark::State& state) {
    if (fixture().base.empty()) {
        state.SkipWithError("quizbingo-content did not start");
        return;
    }
    for (auto _ : state) {
        qb::test::TempDir data;
        qb::AppOptions ao;
        ao.name = "bench";
        ao.persistentPath = data.str();
        ao.consoleLogLevel = "off";
        qb::App app(ao);
        qb::App::Scope scope(app);
        qb::PrepareContent(app, fixture().base);
        app.addScene("Main", [](qb::App& a) { qb::BuildContentObjects(a, qb::LobbySceneValues{}); });
        app.loadScene(0);
        app.step(0.02);
        auto* parser = UpdateDataParser::Instance();
        auto* m = UpdateAPIManager::Instance();
        bool done = false, ok = false;
        UpdateDataParser::onUpdateFinished.in(app).add([&](bool success, const std::string&) {
            done = true;
            ok = success;
        });
        auto t0 = Clock::now();
        std::vector<double> stepAt(27, 0);
        app.service<ContentLinks>().onDownloadStep = [&](int n) {
            stepAt[static_cast<std::size_t>(n)] = std::chrono::duration<double>(Clock::now() - t0).count();
        };
        t0 = Clock::now();
        parser->DownloadCampainsUpdData();
        while (!done || parser->downloadRunning()) app.step(0.02);
        Split s;
        s.wall = std::chrono::duration<double>(Clock::now() - t0).count();
        s.network = m->mediaStats.networkSeconds;
        s.codec = m->mediaStats.codecSeconds;
        s.writes = m->mediaStats.writeSeconds;
        s.media = static_cast<std::size_t>(m->mediaStats.files);
        s.bytes = m->mediaStats.bytes;
        if (!ok || m->mediaStats.failed) state.SkipWithError("the download did not complete");
        for (int n = 1; n <= 26; ++n) s.steps[static_cast<std::size_t>(n)] = stepAt[static_cast<std::size_t>(n)];
        gPipeline.push_back(s);
        state.counters["media"] = static_cast<double>(s.media);
        state.counters["frames"] = static_cast<double>(app.frameCount());
    }
}

// The same files through the curl program in one run (one connection, one after another).
void BM_CurlProgram_SameFiles(benchmark::State& state) {
    auto& f = fixture();
    if (f.base.empty() || f.curl.empty()) {
        state.SkipWithError("quizbingo-content or curl is missing");
        return;
    }
    if (f.curlConfig.empty()) {
        // Every link of the kept campaigns that the pipeline fetches, from the served catalogue.
        qb::test::TempDir tmp;
        const auto cat = tmp.path() / "cat.json";
        std::vector<std::string> argv = {f.curl, "-s", "-o", cat.string(), f.base + "/api/v1/campaigns?gameId=2"};
        qb::test::TestProcess p(argv);
        p.waitExit(30);
        auto read = UpdateDataParser::ReadCatalogue(qb::test::readFile(cat), nullptr);
        FilterCampaigns(read.value, "B2B", "Pelv-Tarnvale");
        std::vector<std::string> urls = {f.base + "/api/v1/campaigns?gameId=2"};
        auto add = [&](const std::optional<std::string>& l) {
            if (l && !l->empty() && l->find("tutorVidServerSide.mp4") == std::string::npos) urls.push_back(*l);
        };
        for (auto& c : read.value.campaigns) {
            for (auto& ch : c.characters) add(ch.image);
            for (auto& lang : c.translations)
                for (auto& q : c.questions)
                    for (auto& t : q.translations)
                        if (t.language == lang.language) {
                            add(t.image);
                            add(t.video);
                        }
            for (auto& t : c.translations) {
                add(t.logo);
                add(t.backgroundImage);
                add(t.splashScreenImage);
                add(t.tutorBonusGameImage);
                add(t.backgroundVideo);
                add(t.clientTutorialVideo);
            }
        }
        f.curlConfig = f.dir.path() / "curl.cfg";
        std::ofstream cfg(f.curlConfig);
        for (auto& u : urls) cfg << "url = \"" << u << "\"\noutput = \"/dev/null\"\n";
        f.files = urls.size();
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::vector<std::string> argv = {f.curl, "-s", "-K", f.curlConfig.string()};
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        pid_t pid;
        int st = 0;
        if (posix_spawn(&pid, cargs[0], nullptr, nullptr, cargs.data(), environ) != 0 || waitpid(pid, &st, 0) < 0 ||
            !WIFEXITED(st) || WEXITSTATUS(st) != 0)
            state.SkipWithError("curl failed");
        gCurl.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["files"] = static_cast<double>(f.files);
}

BENCHMARK(BM_CurlProgram_SameFiles)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipeline_SampleCatalogue)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double wall = median(gPipeline, &Split::wall), curl = median(gCurl);
    const double net = median(gPipeline, &Split::network), codec = median(gPipeline, &Split::codec);
    const double writes = median(gPipeline, &Split::writes);
    std::printf("\nsample catalogue download (medians):\n");
    // Pictures are decoded on the main thread, then encoded and written on worker threads while the
    // next ones are fetched: those times are summed over the threads and overlap each other.
    std::printf("  pipeline  %7.1f ms  (media network %.1f ms; summed over the threads: decode and encode "
                "%.1f ms, writes %.1f ms)\n",
                wall * 1e3, net * 1e3, codec * 1e3, writes * 1e3);
    std::printf("  curl      %7.1f ms  (%zu files in one run)\n", curl * 1e3, fixture().files);
    if (!gPipeline.empty()) {
        const auto& st = gPipeline.back().steps;
        std::printf("  steps (last run, ms from the start):");
        for (int n = 1; n <= 26; ++n) std::printf(" %d:%.0f", n, st[static_cast<std::size_t>(n)] * 1e3);
        std::printf("\n");
    }
    if (curl > 0) std::printf("  ratio     %7.2fx  (goal: at most 2x)\n", wall / curl);
    return 0;
}
