// quizbingo-content under hostile and heavy load on 127.0.0.1, the program run as a child so its
// CPU time can be read apart from the clients'.
//
//   slow clients: N connections (from 127.0.0.2 up, 30 an address, within the per-address bound)
//                 each holding a request head open and sending one more header byte every
//                 second; the time of an ordinary GET of a small file beside them. Goal: well
//                 under a second at hundreds of slow clients.
//   catalogue:    the server's CPU per catalogue request (base address filled in), against the
//                 same bytes served as a plain file, 500 requests each on one kept-alive
//                 connection.
// Bounded: fixed counts, loopback only. Run by hand: build/bench/content/bench_content_server
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <thread>

#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using qb::test::connectFrom;
using qb::test::sendAll;

using Clock = std::chrono::steady_clock;

// Reads one reply with a Content-Length body; false on a close or a time-out.
bool readReply(int s, std::string& carry) {
    char buf[65536];
    for (;;) {
        // The search starts over after each read because carry grows. With the head ending at
        // offset 100 and a length of 2048, the reply is complete once carry holds 100 + 4 + 2048 =
        // 2152 bytes.
        const auto head = carry.find("\r\n\r\n");
        if (head != std::string::npos) {
            const auto at = carry.find("Content-Length: ");
            // A match past the end of the head would be body text, so it does not count. A reply
            // without the header keeps reading until a close or a time-out.
            if (at != std::string::npos && at < head) {
                const size_t len = std::stoul(carry.substr(at + 16));
                if (carry.size() >= head + 4 + len) {
                    // Removes just this reply. Bytes of a following one stay in carry, so the
                    // caller has to pass the same string again for the same connection.
                    carry.erase(0, head + 4 + len);
                    return true;
                }
            }
        }
        // The five seconds bound a single wait, not the whole reply; a reply that keeps arriving
        // in pieces may take longer.
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return false;
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) return false;
        carry.append(buf, static_cast<size_t>(n));
    }
}

// User and system CPU seconds of a process so far, or 0 when its stat file cannot be read. The
// kernel counts in clock ticks: at 100 ticks a second, 150 user and 50 system ticks give 2.0.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last closing one.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skipping the parenthesis and the space after it makes the first word read field 3, which is
    // why the loop starts at 3.
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Fixture {
    qb::test::TempDir dir;
    std::unique_ptr<qb::test::TestProcess> server;
    // Stays 0 when no address line came from the server; the benchmarks test it before they
    // connect.
    int port = 0;

    Fixture() {
        const auto root = dir.path() / "root";
        std::filesystem::create_directories(root / "api/v1");
        std::filesystem::create_directories(root / "media");
        std::string catalogue = "{\"campaigns\":[";
        const std::string entry =
            R"({"name":"Campaign","logo":"{{BASE_URL}}/media/0.png","text":"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor."},)";
        while (catalogue.size() < (1u << 20)) catalogue += entry;
        // The entries end in a comma, so an empty object closes the array as valid JSON.
        catalogue += "{}]}";
        std::ofstream(root / "api/v1/campaigns.json", std::ios::binary) << catalogue;
        // The same source bytes under another path, so the two CPU figures differ by how the
        // server handles the request and not by the file.
        std::ofstream(root / "media/raw.json", std::ios::binary) << catalogue;
        std::ofstream(root / "media/logo.png", std::ios::binary) << std::string(2048, 'p');
        const std::string program = (qb::test::binaryDir() / "services/content/quizbingo-content").string();
        server = std::make_unique<qb::test::TestProcess>(
            std::vector<std::string>{program, "--root", root.string(), "--port", "0", "--reports",
                                     (dir.path() / "reports").string(), "--log-level", "error"});
        auto line = server->readLine(20);
        if (line && line->rfind(':') != std::string::npos) port = std::stoi(line->substr(line->rfind(':') + 1));
    }
    ~Fixture() {
        if (server) server->signalAndWait(SIGTERM, 10);
    }
};

// Built at the first call and shared by the benchmarks here; the server is stopped when the static
// is destroyed at exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void OrdinaryGetBesideSlowClients(benchmark::State& state) {
    auto& f = fixture();
    if (f.port == 0) return state.SkipWithError("quizbingo-content did not start");
    const int slowCount = static_cast<int>(state.range(0));
    std::vector<int> slow;
    for (int i = 0; i < slowCount; ++i) {
        // Clients 0 to 29 come from host number 2, and client 599 from 2 + 19 = 21. Number 1 is
        // left to the ordinary GET, so it does not use up a slow client's per-address allowance.
        const int s = connectFrom(f.port, 2 + i / 30);
        // The text stops inside a header value with no blank line after it, so the server still
        // waits for the rest of the head.
        if (s < 0 || !sendAll(s, "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nX-Slow: ")) {
            if (s >= 0) ::close(s);
            return state.SkipWithError("could not open the slow clients");
        }
        slow.push_back(s);
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop) {
            // MSG_DONTWAIT keeps one full socket from holding up the others, and MSG_NOSIGNAL
            // keeps a connection the server has closed from ending the process with SIGPIPE.
            for (int s : slow) ::send(s, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            // The one-second pause is cut into tenths so that the join below waits about 100 ms at
            // most.
            for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    double worst = 0, total = 0;
    int done = 0;
    for (auto _ : state) {
        // The time covers connecting, sending, reading the full reply and closing, so a delay in
        // accepting the connection shows up too.
        const auto t0 = Clock::now();
        const int s = connectFrom(f.port, 1);
        std::string carry;
        const bool ok = s >= 0 && sendAll(s, "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") &&
                        readReply(s, carry);
        if (s >= 0) ::close(s);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        if (!ok) {
            state.SkipWithError("the ordinary GET failed");
            break;
        }
        worst = std::max(worst, seconds);
        total += seconds;
        ++done;
    }
    // The thread must have ended before the sockets are closed, or it could send on a descriptor
    // that is closed or already reused.
    stop = true;
    trickle.join();
    for (int s : slow) ::close(s);
    state.counters["slow_clients"] = slowCount;
    state.counters["get_ms_mean"] = done ? 1000 * total / done : 0;
    state.counters["get_ms_worst"] = 1000 * worst;
}
// The run with 0 slow clients is the baseline for the other two.
BENCHMARK(OrdinaryGetBesideSlowClients)->Arg(0)->Arg(300)->Arg(600)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void CpuPerRequest(benchmark::State& state, const std::string& target) {
    auto& f = fixture();
    if (f.port == 0) return state.SkipWithError("quizbingo-content did not start");
    constexpr int kRequests = 500;
    // Without a "Connection: close" header an HTTP/1.1 connection stays open, so the requests can
    // follow one another on one socket.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(f.port) + "\r\n\r\n";
    for (auto _ : state) {
        const int s = connectFrom(f.port, 1);
        std::string carry;
        const double cpu0 = cpuSeconds(f.server->pid());
        for (int i = 0; i < kRequests; ++i) {
            if (!sendAll(s, request) || !readReply(s, carry)) {
                state.SkipWithError("a request failed");
                break;
            }
        }
        // The counter moves in whole ticks. At 100 ticks a second one tick is 10 ms, which spread
        // over 500 requests is 0.02 ms each; far fewer requests would drown the figure in
        // rounding.
        const double cpu = cpuSeconds(f.server->pid()) - cpu0;
        ::close(s);
        state.counters["server_cpu_ms_per_request"] = 1000 * cpu / kRequests;
    }
}
// One iteration is enough, as it already holds the 500 requests, and a further one would overwrite
// the counter.
BENCHMARK_CAPTURE(CpuPerRequest, catalogue, std::string("/api/v1/campaigns?gameId=2"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CpuPerRequest, raw_file, std::string("/media/raw.json"))->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
