// quizbingo-server: the room and chat services on one UDP port.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/runtime/Log.h"
#include "services/realtime/EnetServerHost.h"

namespace {
// Little more than a lock-free atomic store is allowed inside a signal handler, so the handler
// just raises this flag; host.run is handed it, and the closing log line follows once run returns.
std::atomic<bool> stopRequested{false};
extern "C" void onSignal(int) { stopRequested.store(true); }
}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"quizbingo-server: the realtime room service, the text-chat service and the voice service over UDP"};
    qb::wire::EnetServerOptions options;
    std::string logLevel = "info";
    std::size_t maxPeers = options.maxPeers;
    qb::server::ServerConfig config;
    // Bytes become MiB for the command line by a shift of 20 bits, which rounds a default that is
    // no whole MiB down.
    std::size_t queuedMiB = options.maxQueuedBytes >> 20;
    cli.add_option("--port", options.port, "UDP port; 0 picks a free one")->capture_default_str();
    cli.add_option("--bind", options.bind, "address to listen on; 0.0.0.0 opens every interface")->capture_default_str();
    cli.add_option("--max-peers", maxPeers, "most connections at once")->capture_default_str()->check(CLI::Range(1, 4095));
    cli.add_option("--max-peers-per-address", config.maxPeersPerAddress, "most connections at once from one address")
        ->capture_default_str()
        ->check(CLI::Range(1, 4095));
    cli.add_option("--max-queued-mib", queuedMiB, "most MiB queued for slow peers, all together")
        ->capture_default_str()
        ->check(CLI::Range(1, 65536));
    cli.add_option("--voice-token-lifetime", config.voice.tokenLifetime, "seconds a voice token stays valid")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 86400.0));
    std::string voiceKeyFile;
    cli.add_option("--voice-token-key-file", voiceKeyFile,
                   "file holding the key voice tokens are signed with (else QUIZBINGO_VOICE_TOKEN_KEY, else a random key per run)");
    cli.add_option("--log-level", logLevel, "trace, debug, info, warn, error")->capture_default_str();
    // The macro returns from main on a parse error or --help, so nothing below runs with half-read
    // options.
    CLI11_PARSE(cli, argc, argv);
    // A named key file wins over the environment, and a bad one ends the start instead of falling
    // through to the variable.
    if (!voiceKeyFile.empty()) {
        std::ifstream in(voiceKeyFile, std::ios::binary);
        std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
        // A file that could not be opened leaves the stream failed without reaching its end; the
        // emptied key then fails the length check.
        if (!in.good() && !in.eof()) key.clear();
        // Line ends are already cut, so 15 characters and a newline fill 16 bytes on disk yet are
        // refused.
        if (key.size() < 16) {
            std::fprintf(stderr, "the voice token key file must hold at least 16 bytes\n");
            return 1;
        }
        config.voice.tokenKey = key;
    } else if (const char* env = std::getenv("QUIZBINGO_VOICE_TOKEN_KEY"); env && *env) {
        config.voice.tokenKey = env;
    }
    options.maxPeers = maxPeers;
    // The way back to bytes: 64 MiB becomes 67108864.
    options.maxQueuedBytes = queuedMiB << 20;

    // The log goes to stderr, which leaves stdout to the listening line that scripts wait for.
    auto log = std::make_shared<spdlog::logger>("server", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    log->set_level(qb::parseLogLevel(logLevel, spdlog::level::info));
    log->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Without this, writing to a pipe whose reader has gone would end the process.
    std::signal(SIGPIPE, SIG_IGN);

    config.maxPeers = options.maxPeers;
    qb::server::EnetServerHost host(options, config, log);
    if (!host.ok()) {
        log->error("cannot listen on {}:{}", options.bind, options.port);
        return 1;
    }
    // The port comes from the host, since with --port 0 the options still hold 0.
    log->info("listening on {}:{}", options.bind, host.port());
    // Scripts and tests that start the server wait for this line.
    std::printf("quizbingo-server listening on %s:%u\n", options.bind.c_str(), static_cast<unsigned>(host.port()));
    // Stdout into a pipe is block-buffered, so without the flush a waiting script would not see
    // the line while the server runs.
    std::fflush(stdout);

    host.run(stopRequested);
    const auto& s = host.core().stats();
    log->info("stopped: {} connects, {} deliveries, {} faults, {} peers disconnected for faults", s.connects, s.deliveries, s.faults,
              s.faultDisconnects);
    return 0;
}
