// HTTP client against quizbingo-content on 127.0.0.1, beside the curl program in the same run.
//
//   catalogue: one 20 MB catalogue; our client pumped once per 60 Hz frame (the rest of the
//              frame idle, as in play), the same with curl's default buffers and one read pass
//              per pump (to show what the tuning buys), and unthrottled (as the demo steps),
//              against one run of the curl program. Goal: at least 0.5x curl's throughput.
//   media:     1,000 small files one after another (as the media download fetches them),
//              against the curl program fetching the same files in one run.
// Bounded: fixed iteration counts, loopback only. Run by hand: build-net/bench/net/bench_net
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
// Shared by the files written, the curl list, the request loop and the rates, so that they agree;
// the heading printed in main spells the number out and has to be changed with it.
constexpr int kMediaFiles = 1000;

struct Fixture {
    qb::test::TempDir dir;
    std::unique_ptr<qb::test::TestProcess> server;
    // Address without a closing slash, as the paths appended to it begin with one. Empty means the
    // server did not start.
    std::string base;
    std::string curl = qb::test::findProgram("curl");
    size_t catalogueBytes = 0;  // as served, with the base address filled in
    // One for each entry written; needed to work out the served size from the size on disk.
    size_t placeholders = 0;
    std::filesystem::path mediaConfig;

    Fixture() {
        const auto root = dir.path() / "root";
        std::filesystem::create_directories(root / "api/v1");
        std::filesystem::create_directories(root / "media");
        {
            // The stream lives in its own block so that it is flushed and closed before file_size
            // looks at the file; otherwise buffered bytes would be missing from the count.
            std::ofstream out(root / "api/v1/campaigns.json", std::ios::binary);
            out << "{\"campaigns\":[";
            std::string entry =
                R"({"name":"Campaign","logo":"{{BASE_URL}}/media/0.png","text":"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua."},)";
            // Stops at the first entry that reaches 20 MiB (20,971,520 bytes), so the file runs
            // over by less than one entry plus the closing text.
            while (static_cast<size_t>(out.tellp()) < (20u << 20)) {
                out << entry;
                ++placeholders;
            }
            // The empty object takes up the comma left by the last entry and keeps the JSON valid.
            out << "{}]}";
        }
        catalogueBytes = std::filesystem::file_size(root / "api/v1/campaigns.json");
        std::string png(2048, '\0');
        // A repeating byte pattern rather than a real image: the value wraps at 256, so index 20
        // gives 260 - 256 = 4. Only the size matters to the transfer.
        for (size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>(i * 13);
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the server starts.
        for (int i = 0; i < kMediaFiles; ++i) std::ofstream(root / "media" / (std::to_string(i) + ".png"), std::ios::binary) << png;

        const std::string program = (qb::test::binaryDir() / "services/content/quizbingo-content").string();
        server = std::make_unique<qb::test::TestProcess>(
            std::vector<std::string>{program, "--root", root.string(), "--port", "0", "--bind", "127.0.0.1",
                                     "--reports", (dir.path() / "reports").string(), "--log-level", "warn"});
        auto line = server->readLine(20);
        if (line && line->find("http://") != std::string::npos) base = line->substr(line->find("http://"));
        catalogueBytes += placeholders * (base.size() - std::string_view("{{BASE_URL}}").size());
        mediaConfig = dir.path() / "media.cfg";
        // Holds a url and output pair per file for curl's -K option. The stream closes when the
        // constructor returns, before a benchmark can hand the file to curl.
        std::ofstream cfg(mediaConfig);
        for (int i = 0; i < kMediaFiles; ++i)
            cfg << "url = \"" << base << "/media/" << i << ".png\"\noutput = \"/dev/null\"\n";
    }
    ~Fixture() {
        if (server) server->signalAndWait(SIGTERM, 10);
    }
};

// The first call writes the files and starts the server. The benchmarks make it through
// needServer, ahead of their timed loops, so the set-up is not measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Seconds per run, by benchmark name, for the summary.
std::map<std::string, std::vector<double>> gSeconds;

// Works on a copy, so the recorded order stays. An even count gives the upper middle value (1, 2,
// 3, 4 gives 3), and no runs give 0, which main takes as no result.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool runCurl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {fixture().curl, "-s", "-o", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    // The pointers lead into the strings of argv, so they are taken once argv is complete; adding
    // to it later could leave them dangling.
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid;
    // posix_spawn does not search PATH, so the first argument has to be the path found by
    // findProgram.
    if (posix_spawn(&pid, cargs[0], nullptr, nullptr, cargs.data(), environ) != 0) return false;
    int st = 0;
    // Waiting here makes the caller's time span the whole life of the process, its start-up
    // included.
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Marks the benchmark as skipped but does not end the calling function; a skip set before the
// timed loop makes that loop run zero times.
void needServer(benchmark::State& state, bool withCurl) {
    if (fixture().base.empty()) state.SkipWithError("quizbingo-content did not start");
    else if (withCurl && fixture().curl.empty()) state.SkipWithError("the curl program is not installed");
}

void catalogueByClient(benchmark::State& state, bool paced, const char* name, bool untuned = false) {
    needServer(state, false);
    qb::HttpClient client;
    if (untuned) {  // curl's own buffer, the system's socket sizing, one read pass per pump
        qb::HttpSettings s;
        s.receiveBufferBytes = 16 * 1024;
        s.socketReceiveBufferBytes = 0;
        s.pumpBudgetSeconds = 0;
        client.setSettings(s);
    }
    // One frame at 60 Hz in whole microseconds: 1,000,000 / 60, rounded.
    const auto frame = std::chrono::microseconds(16667);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto r = client.get(fixture().base + "/api/v1/campaigns?gameId=2");
        auto next = t0;
        long frames = 0;
        while (!r->isDone()) {
            client.poll();  // once a frame
            ++frames;
            if (paced) {
                // The deadline moves on from the previous deadline, not from the present time.
                // After a 20 ms poll the sleep returns at once and the following frames catch up,
                // so the average rate holds.
                next += frame;
                std::this_thread::sleep_until(next);
            }
        }
        // A finished request is noticed at the next loop test, after the sleep. In the paced runs
        // the time is thus rounded up to whole frames: done in the third poll means about 50 ms.
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        // Comparing the length with the computed size catches a short body as well as placeholders
        // that were not filled in.
        if (!r->succeeded() || r->text().size() != fixture().catalogueBytes)
            state.SkipWithError(("catalogue fetch failed: " + r->error()).c_str());
        gSeconds[name].push_back(s);
        // Overwritten on each iteration, so the report shows the polls of the last one.
        state.counters["frames"] = static_cast<double>(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().catalogueBytes));
}

// The name is the key under which main looks up the times, so the spelling must match there.
void BM_Catalogue_Client_60HzFrames(benchmark::State& state) { catalogueByClient(state, true, "catalogue/client-60Hz"); }
void BM_Catalogue_Client_60HzFrames_Untuned(benchmark::State& state) {
    catalogueByClient(state, true, "catalogue/client-60Hz-untuned", true);
}
void BM_Catalogue_Client_Unthrottled(benchmark::State& state) { catalogueByClient(state, false, "catalogue/client-unthrottled"); }

void BM_Catalogue_CurlProgram(benchmark::State& state) {
    needServer(state, true);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The time includes starting the program, which the client's figures have no counterpart
        // for.
        if (!runCurl({fixture().base + "/api/v1/campaigns?gameId=2"})) state.SkipWithError("curl failed");
        gSeconds["catalogue/curl"].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().catalogueBytes));
}

void BM_Media_Client_OneAfterAnother(benchmark::State& state) {
    needServer(state, false);
    qb::HttpClient client;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kMediaFiles; ++i) {
            auto r = client.get(fixture().base + "/media/" + std::to_string(i) + ".png");
            // Waits for this reply before the next request is made, so one request is in flight at
            // a time.
            if (!client.wait(*r, 10) || !r->succeeded()) {
                state.SkipWithError("a media request failed");
                break;
            }
        }
        gSeconds["media/client"].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * kMediaFiles);
}

void BM_Media_CurlProgram_OneRun(benchmark::State& state) {
    needServer(state, true);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The whole list goes to one process, which spreads curl's start-up over the 1,000 files
        // and lets it reuse a connection.
        if (!runCurl({"-K", fixture().mediaConfig.string()})) state.SkipWithError("curl failed");
        gSeconds["media/curl"].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * kMediaFiles);
}

// Real time is used because much of the work lies in other processes or in sleeping, which this
// process's CPU time would leave out.
BENCHMARK(BM_Catalogue_CurlProgram)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_Client_60HzFrames)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_Client_60HzFrames_Untuned)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_Client_Unthrottled)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Media_CurlProgram_OneRun)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Media_Client_OneAfterAnother)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the summary can be printed from gSeconds after the
// runs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Megabytes of 10^6 bytes per second: 21,000,000 bytes in 0.05 s give 420. A benchmark that
    // was filtered out or skipped has no times and yields 0.
    auto mbps = [](const std::string& k) {
        double s = median(gSeconds[k]);
        return s > 0 ? static_cast<double>(fixture().catalogueBytes) / s / 1e6 : 0;
    };
    auto rps = [](const std::string& k) {
        double s = median(gSeconds[k]);
        return s > 0 ? kMediaFiles / s : 0;
    };
    const double curlMB = mbps("catalogue/curl");
    // The curl figure is the divisor for the ratios, so without it this whole section is left out.
    if (curlMB > 0) {
        std::printf("\n20 MB catalogue (median of runs):\n");
        std::printf("  %-24s %8.1f MB/s\n", "curl program", curlMB);
        // Adding 10 to the pointer when printing skips "catalogue/", so a key listed here must
        // begin with that prefix.
        for (const char* k : {"catalogue/client-60Hz", "catalogue/client-60Hz-untuned", "catalogue/client-unthrottled"})
            if (mbps(k) > 0) std::printf("  %-24s %8.1f MB/s  = %.2fx curl (goal >= 0.5x)\n", k + 10, mbps(k), mbps(k) / curlMB);
    }
    if (rps("media/curl") > 0 && rps("media/client") > 0) {
        std::printf("1,000 small media files one after another (median of runs):\n");
        std::printf("  curl program, one run  %8.0f requests/s\n", rps("media/curl"));
        std::printf("  client                 %8.0f requests/s  = %.2fx curl\n", rps("media/client"),
                    rps("media/client") / rps("media/curl"));
    }
    // The goal is only printed; a ratio below it does not change the exit status.
    return 0;
}
