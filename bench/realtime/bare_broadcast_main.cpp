// The bare-ENet broadcast server of the benchmark as a program of its own, for runs by hand
// beside quizbingo-server: bare_enet_broadcast [port]
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "bench/realtime/BareBroadcast.h"

namespace {
std::atomic<bool> stopRequested{false};
extern "C" void onSignal(int) { stopRequested = true; }
}  // namespace

int main(int argc, char** argv) {
    int port = argc > 1 ? std::atoi(argv[1]) : 7351;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    bench::BareServer server(static_cast<std::uint16_t>(port));
    std::printf("bare ENet broadcast listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    server.run(stopRequested);
    return 0;
}
