// Fan-out of the room service over ENet beside bare ENet and nats-server, the progress burst,
// and the in-process loopback path. By hand only, 127.0.0.1 only, every run bounded; each
// figure is a ratio to a baseline measured in the same run.
//
//   bench_realtime [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <nats/nats.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include <spdlog/sinks/null_sink.h>

#include "bench/realtime/BareBroadcast.h"
#include "bench/realtime/Harness.h"
#include "bench/realtime/NatsFanout.h"
#include "bench/realtime/OursClient.h"
#include "platform/realtime/wire/EnetClientLink.h"
#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"
#include "services/realtime/EnetServerHost.h"
#include "services/realtime/LoopbackServices.h"

namespace {

using namespace bench;

// Clients in each run. A call to all makes 100 deliveries, one to the others 99.
constexpr int kClients = 100;

// QB_BENCH_WINDOW overrides the calls each client keeps in flight (default 1).
FanoutPlan plan() {
    FanoutPlan p;
    p.window = 1;
    // Text that is not a number reads as 0, and the lower bound turns that into a window of 1.
    if (const char* w = std::getenv("QB_BENCH_WINDOW")) p.window = std::max(1, std::atoi(w));
    return p;
}
// Filled by report and burstReport while the benchmarks run and read by summary afterwards. The
// names used as keys there must match those looked up in summary.
std::map<std::string, FanoutResult> results;
std::map<std::string, double> bursts;

// Our server on its own thread, the same host quizbingo-server runs.
struct OursServer {
    // Port 0 asks for a free port, which callers read from host->port(). The thread starts last
    // because it uses the host at once, and the null sink keeps log output out of the measurement.
    OursServer() {
        qb::wire::EnetServerOptions o;
        o.port = 0;
        qb::server::ServerConfig config;
        config.maxPeersPerAddress = 4096;  // every client of the run comes from 127.0.0.1
        host = std::make_unique<qb::server::EnetServerHost>(o, config,
                                                          std::make_shared<spdlog::logger>("s", std::make_shared<spdlog::sinks::null_sink_mt>()));
        thread = std::thread([this] { host->run(stop, 1); });
    }
    // The loop has to end and be joined before the members go, since the thread uses both host and
    // stop.
    ~OursServer() {
        stop = true;
        thread.join();
    }
    std::int64_t cpuNs() { return threadCpuNs(thread.native_handle()); }
    std::unique_ptr<qb::server::EnetServerHost> host;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Hands each client a factory for its link instead of a finished link. Nothing here waits for a
// connection; the callers go on to gatherInOneRoom for that.
std::vector<std::unique_ptr<FanClient>> oursClients(std::uint16_t port, Sink& sink) {
    std::vector<std::unique_ptr<FanClient>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<OursClient>([port] { return std::make_unique<qb::wire::EnetClientLink>("127.0.0.1", port); }, i, sink));
    return clients;
}

// Connecting needs both sides to run, so the server must already be serving on its thread while
// this loop pumps the clients. It gives up after 10 seconds and returns the clients either way,
// with no error.
std::vector<std::unique_ptr<FanClient>> bareClients(std::uint16_t port, Sink& sink) {
    std::vector<std::unique_ptr<FanClient>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<BareClient>(port, i, sink));
    auto until = Clock::now() + std::chrono::seconds(10);
    for (bool all = false; !all && Clock::now() < until;) {
        all = true;
        for (auto& c : clients) {
            c->pump();
            // The pump comes before this test and outside it, so one client that is still
            // connecting does not keep the later ones from being served in the same pass.
            all = all && static_cast<BareClient&>(*c).connected();
        }
    }
    return clients;
}

// Stores the result for the final summary and hands the measured seconds to the benchmark library,
// so that setup and teardown stay out of the reported time.
void report(benchmark::State& state, const std::string& name, const FanoutResult& r) {
    results[name] = r;
    state.SetIterationTime(r.seconds);
    state.counters["deliveries_per_s"] = r.perSecond;
    state.counters["server_cpu_ns_per_delivery"] = r.serverCpuNsPerDelivery;
    state.counters["p50_us"] = r.p50us;
    state.counters["p99_us"] = r.p99us;
}

void FanoutOurs(benchmark::State& state) {
    for (auto _ : state) {
        OursServer server;
        Sink sink(kClients);
        // Locals are destroyed in reverse order, so the clients go first, while the sink they
        // refer to and the server thread still exist. Keep the declarations in this order.
        auto clients = oursClients(server.host->port(), sink);
        if (!gatherInOneRoom(clients)) {
            state.SkipWithError("clients did not gather in one room");
            return;
        }
        // Server cost is the CPU time of the server's thread alone, so the work of the clients in
        // the same process is not charged to it.
        report(state, "fanout/ours", runFanout(clients, sink, plan(), [&] { return server.cpuNs(); }));
    }
}

void FanoutBareEnet(benchmark::State& state) {
    for (auto _ : state) {
        BareServer server;
        server.start();
        Sink sink(kClients);
        auto clients = bareClients(server.port(), sink);
        report(state, "fanout/bare_enet", runFanout(clients, sink, plan(), [&] { return server.cpuNs(); }));
        // The clients leave while the server still runs; only then is its thread stopped.
        clients.clear();
        server.stop();
    }
}

void FanoutNats(benchmark::State& state) {
    for (auto _ : state) {
        NatsServer server;
        if (!server.ok()) {
            state.SkipWithError("nats-server did not start");
            return;
        }
        Sink sink(kClients);
        std::vector<std::unique_ptr<FanClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            auto c = std::make_unique<NatsClient>(server.port(), i, sink);
            // Each connection is checked before the client joins the list, so the run is skipped
            // rather than measured with fewer than 100 clients.
            if (!c->ok()) {
                state.SkipWithError("nats client did not connect");
                return;
            }
            clients.push_back(std::move(c));
        }
        // nats-server is a process of its own, so its cost is read by process id, where the other
        // two servers are read by thread.
        report(state, "fanout/nats", runFanout(clients, sink, plan(), [&] { return processCpuNs(server.pid()); }));
        clients.clear();
    }
}

void burstReport(benchmark::State& state, const std::string& name, double seconds) {
    bursts[name] = seconds;
    // A negative time stands for a burst that did not finish. It becomes an error instead of an
    // iteration time.
    if (seconds < 0) {
        state.SkipWithError("burst did not complete");
        return;
    }
    state.SetIterationTime(seconds);
    state.counters["completion_ms"] = seconds * 1000;
}

void BurstOurs(benchmark::State& state) {
    for (auto _ : state) {
        OursServer server;
        Sink sink(kClients);
        auto clients = oursClients(server.host->port(), sink);
        if (!gatherInOneRoom(clients)) {
            state.SkipWithError("clients did not gather in one room");
            return;
        }
        // Same payload size and settings as in BurstBareEnet; change both together, or the ratio
        // in the summary compares different loads.
        burstReport(state, "burst/ours", runBurst(clients, sink, 2048, 4, 5));
    }
}

void BurstBareEnet(benchmark::State& state) {
    for (auto _ : state) {
        BareServer server;
        server.start();
        Sink sink(kClients);
        auto clients = bareClients(server.port(), sink);
        burstReport(state, "burst/bare_enet", runBurst(clients, sink, 2048, 4, 5));
        clients.clear();
        server.stop();
    }
}

// The same room core in-process, one thread, every client sending one call to all per step.
// LoopbackClients: room clients that decode and dispatch every delivery, as an App does.
void LoopbackClients(benchmark::State& state) {
    for (auto _ : state) {
        qb::LoopbackServices services(1);
        Sink sink(kClients);
        std::vector<std::unique_ptr<FanClient>> clients;
        for (int i = 0; i < kClients; ++i)
            clients.push_back(std::make_unique<OursClient>([&services, i] { return services.network().connect("c" + std::to_string(i)); }, i, sink));
        // No server thread exists here, so the gathering gets a callback that steps the services;
        // without it the room core would not advance.
        if (!gatherInOneRoom(clients, [&] { services.step(0.001); })) {
            state.SkipWithError("clients did not gather");
            return;
        }
        // The sink measures only between these two switches, so traffic from the gathering does
        // not count.
        sink.setMeasuring(true);
        std::uint64_t seq = 0;
        const auto t0 = Clock::now();
        while (Clock::now() - t0 < std::chrono::seconds(2)) {
            // All clients queue and flush before the single step, so one pass through the loop
            // carries 100 calls to 100 clients, or 10,000 deliveries. The sequence number runs on
            // across the clients and is not restarted for each.
            for (int i = 0; i < kClients; ++i) {
                clients[static_cast<std::size_t>(i)]->queue(makePayload(i, seq++, nowNs(), 64));
                clients[static_cast<std::size_t>(i)]->flush();
            }
            services.step(0.001);
            for (auto& c : clients) c->pump();
        }
        // Taken from the clock again because the last pass may end after the 2 seconds, and its
        // deliveries are in the count.
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        sink.setMeasuring(false);
        // Only time, deliveries and rate are filled in. Client and server share one thread here,
        // so this run gives no separate server cost.
        FanoutResult r;
        r.seconds = secs;
        r.deliveries = sink.delivered();
        r.perSecond = static_cast<double>(r.deliveries) / secs;
        report(state, "loopback/clients", r);
    }
}

// LoopbackCore: the core and the loopback transport alone. Raw links speak the protocol, send
// ready-made calls and count the messages that reach them without decoding them, so that
// nothing but the server's work and the transport's is measured.
void LoopbackCore(benchmark::State& state) {
    using namespace qb::wire;
    for (auto _ : state) {
        qb::LoopbackServices services(1);
        std::vector<std::unique_ptr<ClientLink>> links;
        for (int i = 0; i < kClients; ++i) links.push_back(services.network().connect("c" + std::to_string(i)));
        // Wraps one encoded message in a packet. Only the first packet of the builder is used, so
        // the message has to fit in one; at() throws if there is none.
        auto packetOf = [](const Bytes& m) {
            PacketBuilder b;
            b.add(m);
            return b.take().at(0);
        };
        // Links only take their packets; the bytes that arrive prove that nothing was lost.
        std::uint64_t received = 0;
        // Empties every link. Events that are not data are taken and ignored, and data adds only
        // its size to the total.
        auto drain = [&] {
            for (auto& l : links)
                while (auto ev = l->poll())
                    if (ev->kind == LinkEvent::Kind::Data) received += ev->bytes().size();
        };
        // The order is connect, hello, join. Each stage is stepped and drained before the next
        // one, so that the server has handled it.
        services.step(0.001);
        drain();
        Hello h;
        h.appId = "bench";
        h.appVersion = "1";
        for (auto& l : links) l->send(packetOf(encode(h)));
        services.step(0.001);
        drain();
        CreateRecord room{"fanout", {}};
        // The links join one at a time with a step between them: the first request creates the
        // room and the following ones find it there.
        for (auto& l : links) {
            l->send(packetOf(encode(Msg::JoinOrCreateRoom, room)));
            services.step(0.001);
            drain();
        }
        // The room count is tested first, so rooms()[0] is read only when a room exists. Anything
        // but one room with all 100 players would change the number of deliveries per call.
        if (services.server().rooms().size() != 1 || services.server().rooms()[0].players != static_cast<std::size_t>(kClients)) {
            state.SkipWithError("links did not gather");
            return;
        }
        // Encoded once and sent again by every link, which keeps the cost of building calls out of
        // the loop.
        const Bytes call = packetOf(encode(RpcRecord{1, "F", Target::All, 0, {{ArgKind::Text, 0, makePayload(0, 0, 0, 64)}}}));
        // The server's counter also covers the time before the measurement, so its value is noted
        // here and subtracted later. The byte count starts again at 0 for the same reason: replies
        // to the setup must not hide a loss.
        const std::uint64_t before = services.server().stats().deliveries;
        received = 0;
        const auto t0 = Clock::now();
        // Server, transport and links all run on this thread, so its CPU time covers the whole
        // exchange.
        const std::int64_t cpu0 = threadCpuNs(pthread_self());
        while (Clock::now() - t0 < std::chrono::seconds(2)) {
            for (auto& l : links) l->send(call);
            services.step(0.001);
            drain();
        }
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        const std::int64_t cpu1 = threadCpuNs(pthread_self());
        FanoutResult r;
        r.seconds = secs;
        r.deliveries = services.server().stats().deliveries - before;
        r.perSecond = static_cast<double>(r.deliveries) / secs;
        r.serverCpuNsPerDelivery = static_cast<double>(cpu1 - cpu0) / static_cast<double>(r.deliveries);  // everything, links included
        const Bytes delivered = encode(RpcDeliveryRecord{1, 1, "F", {{ArgKind::Text, 0, makePayload(0, 0, 0, 64)}}});
        // Compares bytes because the links do not decode. If a delivery encodes to 90 bytes, 1,000
        // deliveries need at least 90,000 received bytes; packet framing can only add to that.
        // Less means that some counted deliveries did not arrive.
        if (received < r.deliveries * delivered.size()) {
            state.SkipWithError("deliveries were lost");
            return;
        }
        report(state, "loopback/core", r);
    }
}

// One iteration for each benchmark, as a run already sets its own length. Manual time makes the
// library report the value given to SetIterationTime instead of the time spent in the whole loop
// body, which includes starting servers and connecting.
BENCHMARK(FanoutOurs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FanoutBareEnet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FanoutNats)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BurstOurs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BurstBareEnet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoopbackClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoopbackCore)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Prints what the benchmarks left in results and bursts. A filter may have left some out, so each
// comparison first checks that its entries exist.
void summary() {
    std::printf("\n--- realtime: %d clients, 64-byte calls to all, window %d per client, 4 client threads ---\n", kClients, plan().window);
    for (auto& [name, r] : results)
        std::printf("%-18s %12.0f deliveries/s  server %7.0f ns/delivery  p50 %8.0f us  p99 %8.0f us\n", name.c_str(), r.perSecond,
                    r.serverCpuNsPerDelivery, r.p50us, r.p99us);
    // Divides the rate of a by that of b, and prints nothing if either is absent or b is 0. A goal
    // of 0 prints the ratio without a verdict. With 600,000 against 1,000,000 deliveries/s and a
    // goal of at least 0.5, it prints 0.60x and met.
    auto ratio = [](const char* what, const char* a, const char* b, double goal, bool atLeast) {
        auto ia = results.find(a), ib = results.find(b);
        if (ia == results.end() || ib == results.end() || ib->second.perSecond == 0) return;
        double x = ia->second.perSecond / ib->second.perSecond;
        if (goal > 0) std::printf("%-44s %8.2fx  (goal %s %.1fx: %s)\n", what, x, atLeast ? ">=" : "<=", goal, (atLeast ? x >= goal : x <= goal) ? "met" : "MISSED");
        else std::printf("%-44s %8.2fx\n", what, x);
    };
    ratio("fan-out deliveries/s, ours / bare ENet", "fanout/ours", "fanout/bare_enet", 0.5, true);
    ratio("fan-out deliveries/s, ours / nats-server", "fanout/ours", "fanout/nats", 0, true);
    ratio("loopback core deliveries/s / ENet path", "loopback/core", "fanout/ours", 20, true);
    ratio("loopback with client decoding / ENet path", "loopback/clients", "fanout/ours", 0, true);
    // Unlike the rates above, a lower ratio is better here, as it compares CPU time spent per
    // delivery.
    if (results.count("fanout/ours") && results.count("fanout/bare_enet") && results["fanout/bare_enet"].serverCpuNsPerDelivery > 0)
        std::printf("%-44s %8.2fx\n", "server CPU per delivery, ours / bare ENet",
                    results["fanout/ours"].serverCpuNsPerDelivery / results["fanout/bare_enet"].serverCpuNsPerDelivery);
    if (results.count("fanout/ours") && results.count("fanout/nats") && results["fanout/nats"].serverCpuNsPerDelivery > 0)
        std::printf("%-44s %8.2fx\n", "server CPU per delivery, ours / nats-server",
                    results["fanout/ours"].serverCpuNsPerDelivery / results["fanout/nats"].serverCpuNsPerDelivery);
    // Compares completion times, so smaller is better again: 30 ms against 20 ms gives 1.50x,
    // within the goal of 2.0x. The printed load is 100 x 99, since a sender does not receive its
    // own burst.
    if (bursts.count("burst/ours") && bursts.count("burst/bare_enet") && bursts["burst/bare_enet"] > 0) {
        double x = bursts["burst/ours"] / bursts["burst/bare_enet"];
        std::printf("2 KB burst, %d x %d deliveries: ours %.1f ms, bare ENet %.1f ms: %.2fx  (goal <= 2.0x: %s)\n", kClients, kClients - 1,
                    bursts["burst/ours"] * 1000, bursts["burst/bare_enet"] * 1000, x, x <= 2.0 ? "met" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // ENet is set up before any benchmark creates a host or a link.
    qb::wire::ensureEnet();
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to follow the runs, which fill the two maps. The NATS library is closed last, when the
    // clients of FanoutNats are already destroyed.
    summary();
    nats_Close();
    return 0;
}
