// quizbingo: the game client. `demo` plays a whole match headless in accelerated simulated
// time (app/Demo.h); `play` runs the same scene against the real clock.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/Demo.h"
#include "app/Soak.h"
#include "app/DemoContent.h"
#include "app/MainScene.h"
#include "app/Settings.h"
#include "platform/runtime/App.h"
#include "services/content/ContentServer.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

struct Common {
    std::string settingsFile;
    std::string dataDir;
    std::string logLevel;
};

std::optional<qb::Settings> loadSettings(const Common& c) {
    std::string error;
    auto s = qb::Settings::load(std::string(QB_SOURCE_DIR) + "/resources", c.settingsFile, c.dataDir, &error);
    if (!s) {
        std::cerr << "quizbingo: " << error << "\n";
        return std::nullopt;
    }
    if (!error.empty()) std::cerr << "quizbingo: " << error << "\n";
    if (!c.logLevel.empty()) s->set("logLevel", c.logLevel);
    return s;
}

int runDemo(const Common& c, qb::DemoOptions options) {
    auto settings = loadSettings(c);
    if (!settings) return 2;
    options.dataDir = c.dataDir;
    options.logLevel = c.logLevel;
    return qb::RunDemo(options, *settings, std::cout, std::cerr);
}

int runSoak(const Common& c, const qb::SoakOptions& options) {
    auto settings = loadSettings(c);
    if (!settings) return 2;
    return qb::RunSoak(options, *settings, std::cout, std::cerr);
}

int runPlay(const Common& c, double seconds) {
    auto settings = loadSettings(c);
    if (!settings) return 2;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    qb::AppOptions opts;
    opts.name = "player";
    opts.consoleLogLevel = settings->get("logLevel", "warn");
    if (!c.dataDir.empty()) opts.persistentPath = c.dataDir;
    qb::App app(opts);
    // An empty content address means the embedded content server on the sample content.
    std::unique_ptr<qb::ContentServer> contentServer;
    std::string base = settings->get("contentBaseUrl");
    if (base.empty()) {
        qb::ContentServerOptions co;
        co.root = std::filesystem::path(QB_SOURCE_DIR) / "samples" / "content";
        co.reportsDir = std::filesystem::path(app.persistentPath()) / "reports";
        contentServer = std::make_unique<qb::ContentServer>(co);
        if (!contentServer->start()) {
            std::cerr << "quizbingo: the content server could not start on " << co.root.string() << "\n";
            return 2;
        }
        base = contentServer->url();
    }
    qb::PrepareContent(app, base);
    qb::TerminalProgress progress(app, std::cout);
    qb::registerScenes(app, *settings);
    app.loadScene(0);
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    const auto frame = std::chrono::microseconds(16667);
    while (!gStop && !app.quitRequested() && (seconds <= 0 || app.time() < seconds)) {
        auto now = clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        app.step(std::min(dt, 0.25));
        std::this_thread::sleep_until(now + frame);
    }
    if (!app.quitRequested()) app.quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"quizbingo: a multiplayer quiz-bingo game"};
    cli.set_version_flag("--version", std::string("quizbingo ") + QB_VERSION);
    cli.require_subcommand(1);
    Common common;
    cli.add_option("--settings", common.settingsFile, "settings file (JSON)");
    cli.add_option("--data-dir", common.dataDir, "persistent data folder (default: a fresh temporary one)");
    cli.add_option("--log-level", common.logLevel, "trace, debug, info, warn, error, critical or off");

    qb::DemoOptions demoOptions;
    auto* demo = cli.add_subcommand("demo", "play a whole match headless in accelerated simulated time");
    demo->add_option("--players", demoOptions.players, "simulated players beside the local one")
        ->check(CLI::Range(1, 15))
        ->capture_default_str();
    demo->add_option("--seed", demoOptions.seed, "seed of the simulation and of the players' choices")
        ->capture_default_str();
    demo->add_option("--seconds", demoOptions.seconds, "simulated seconds the match may take at most")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    demo->add_option("--dt", demoOptions.dt, "simulated seconds per frame")
        ->check(CLI::Range(0.001, 0.1))
        ->capture_default_str();
    demo->add_option("--out", demoOptions.outDir, "folder for the screenshots")->capture_default_str();

    qb::SoakOptions soakOptions;
    auto* soak = cli.add_subcommand("soak", "play many seeded matches under injected faults and check each");
    soak->add_option("--matches", soakOptions.matches, "matches to play")->check(CLI::PositiveNumber)->capture_default_str();
    soak->add_option("--seed", soakOptions.seed, "the soak's seed (each match draws its own)")->capture_default_str();
    soak->add_option("--match-seed", soakOptions.matchSeed, "replay the one match of this seed");
    soak->add_option("--faults", soakOptions.faults, "fault profile: standard or none")->capture_default_str();
    soak->add_option("--plant", soakOptions.plant, "test-only planted fault: report-twice");

    double playSeconds = 0;
    auto* play = cli.add_subcommand("play", "play with a window against the real clock");
    play->add_option("--seconds", playSeconds, "stop after this many seconds (0: until closed)");

    CLI11_PARSE(cli, argc, argv);
    if (demo->parsed()) return runDemo(common, demoOptions);
    if (soak->parsed()) return runSoak(common, soakOptions);
    if (play->parsed()) return runPlay(common, playSeconds);
    return 0;
}
