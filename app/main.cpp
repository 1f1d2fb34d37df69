// quizbingo: the game client. `demo` plays a whole match headless in accelerated simulated
// time (app/Demo.h); `play` runs the same scene in a window on the real clock (app/PlaySession.h).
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
#include "app/PlaySession.h"
#include "app/Settings.h"
#include "devicekit/CheckMistakesInAnswersTempTool.h"
#include "platform/runtime/App.h"
#include "services/content/ContentServer.h"

namespace {

// The handler does nothing but set this flag, since little else is allowed inside a signal
// handler. The play loop polls it and ends in the normal way.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

// Flags shared by the subcommands. They belong to the top-level parser, so they go before the
// subcommand's name, as in "quizbingo --log-level debug demo". An empty string means the flag was
// not given.
struct Common {
    std::string settingsFile;
    std::string dataDir;
    std::string logLevel;
};

// The error text has two meanings: without settings it is the reason for the failure, with
// settings it is a warning that is printed before going on. The log level is set after loading, so
// the flag wins over the file.
std::optional<qb::Settings> loadSettings(const Common& c) {
    std::string error;
    // QB_SOURCE_DIR is fixed when the program is built, so the resources are read from that source
    // folder wherever the program is started.
    auto s = qb::Settings::load(std::string(QB_SOURCE_DIR) + "/resources", c.settingsFile, c.dataDir, &error);
    if (!s) {
        std::cerr << "quizbingo: " << error << "\n";
        return std::nullopt;
    }
    if (!error.empty()) std::cerr << "quizbingo: " << error << "\n";
    if (!c.logLevel.empty()) s->set("logLevel", c.logLevel);
    return s;
}

// Takes the options by value in order to fill in the shared flags. Exit code 2 means that the
// settings did not load.
int runDemo(const Common& c, qb::DemoOptions options) {
    auto settings = loadSettings(c);
    if (!settings) return 2;
    options.dataDir = c.dataDir;
    options.logLevel = c.logLevel;
    return qb::RunDemo(options, *settings, std::cout, std::cerr);
}

// The soak's options have no field for the data folder or the log level; both reach it through the
// settings. Failed settings give 2, the same code RunSoak uses for a failed set-up.
int runSoak(const Common& c, const qb::SoakOptions& options) {
    auto settings = loadSettings(c);
    if (!settings) return 2;
    return qb::RunSoak(options, *settings, std::cout, std::cerr);
}

// Returns 2 when the settings or the session fail to start, and 0 once the run ends, also when a
// signal ended it.
int runPlay(const Common& c, qb::PlayOptions options, double seconds) {
    auto settings = loadSettings(c);
    if (!settings) return 2;
    // Installed before the session starts, so an interrupt during start-up is remembered in the
    // flag instead of killing the process.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    options.dataDir = c.dataDir;
    // The flags win over the settings; empty addresses mean the embedded services.
    if (options.server.empty()) options.server = settings->get("realtimeAddress");
    if (options.content.empty()) options.content = settings->get("contentBaseUrl");
    qb::PlaySession session(options, *settings);
    std::string error;
    if (!session.start(&error)) {
        std::cerr << "quizbingo: " << error << "\n";
        return 2;
    }
    // Declared after the session whose app it is given, so it is destroyed before the session.
    qb::TerminalProgress progress(session.app(), std::cout);
    // Polling the flag lets the run return, so the progress output and the session are destroyed
    // normally after Ctrl-C.
    session.run(seconds, [] { return gStop != 0; });
    return 0;
}

}  // namespace

// Each option is bound to a variable by reference, so those variables have to live until parsing
// is done. A field whose flag is not given keeps its initial value, which capture_default_str also
// shows in the help. After parsing, the chosen subcommand's runner supplies the exit code.
int main(int argc, char** argv) {
    CLI::App cli{"quizbingo: a multiplayer quiz-bingo game"};
    cli.set_version_flag("--version", std::string("quizbingo ") + QB_VERSION);
    cli.require_subcommand(1);
    Common common;
    cli.add_option("--settings", common.settingsFile, "settings file (JSON)");
    cli.add_option("--data-dir", common.dataDir, "persistent data folder (default: a fresh temporary one)");
    cli.add_option("--log-level", common.logLevel, "trace, debug, info, warn, error, critical or off");

    const char* kCores = "threads for the simulated Apps' frames (default: QB_SIM_CORES, else every core; 1: one after another)";
    qb::DemoOptions demoOptions;
    auto* demo = cli.add_subcommand("demo", "play a whole match headless in accelerated simulated time");
    // The local player comes on top of this number, so 15 makes a match of 16.
    demo->add_option("--players", demoOptions.players, "simulated players beside the local one")
        ->check(CLI::Range(1, 15))
        ->capture_default_str();
    demo->add_option("--seed", demoOptions.seed, "seed of the simulation and of the players' choices")
        ->capture_default_str();
    demo->add_option("--seconds", demoOptions.seconds, "simulated seconds the match may take at most")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // The range runs from 1000 down to 10 frames per simulated second.
    demo->add_option("--dt", demoOptions.dt, "simulated seconds per frame")
        ->check(CLI::Range(0.001, 0.1))
        ->capture_default_str();
    demo->add_option("--out", demoOptions.outDir, "folder for the screenshots")->capture_default_str();
    demo->add_option("--language", demoOptions.language, "the local player's UI language (en, ar, bg, ro, ru)")
        ->capture_default_str();
    demo->add_option("--screen-width", demoOptions.screenWidth, "the local player's screen width, pixels")
        ->check(CLI::Range(64, 8192))
        ->capture_default_str();
    demo->add_option("--screen-height", demoOptions.screenHeight, "the local player's screen height, pixels")
        ->check(CLI::Range(64, 8192))
        ->capture_default_str();
    demo->add_option("--cores", demoOptions.cores, kCores)->check(CLI::Range(1, 256));

    // The frame step and the time limit have no flag here and keep the struct's values: 1500 s at
    // 0.05 s per frame is at most 30000 frames a match.
    qb::SoakOptions soakOptions;
    auto* soak = cli.add_subcommand("soak", "play many seeded matches under injected faults and check each");
    soak->add_option("--matches", soakOptions.matches, "matches to play")->check(CLI::PositiveNumber)->capture_default_str();
    soak->add_option("--seed", soakOptions.seed, "the soak's seed (each match draws its own)")->capture_default_str();
    // Giving 0 is the same as leaving the flag out, since only a non-zero seed selects a replay.
    soak->add_option("--match-seed", soakOptions.matchSeed, "replay the one match of this seed");
    soak->add_option("--faults", soakOptions.faults, "fault profile: standard or none")->capture_default_str();
    soak->add_option("--plant", soakOptions.plant, "test-only planted fault: report-twice or endless-routine");
    // The range check applies only to a value that is given. The default of 0, which stands for
    // QB_SIM_CORES or every core, therefore stays valid although it cannot be typed.
    soak->add_option("--cores", soakOptions.cores, kCores)->check(CLI::Range(1, 256));

    // Kept outside PlayOptions because it goes to the session's run call, not to its constructor.
    double playSeconds = 0;
    qb::PlayOptions playOptions;
    auto* play = cli.add_subcommand("play", "play with a window against the real clock");
    play->add_option("--seconds", playSeconds, "stop after this many seconds (0: until closed)");
    play->add_option("--server", playOptions.server, "host:port of a quizbingo-server (default: the embedded services)");
    play->add_option("--content", playOptions.content, "base address of a content server (default: the embedded one)");
    play->add_option("--bots", playOptions.bots, "simulated players who join the room after you")
        ->check(CLI::Range(0, 15))
        ->capture_default_str();
    play->add_option("--cores", playOptions.cores, kCores)->check(CLI::Range(1, 256));

    std::string contentDir;
    auto* check = cli.add_subcommand("check-content", "list the questions of a content folder that have no correct answer");
    // The name has no dashes, which makes it a positional argument: "quizbingo check-content
    // some/folder".
    check->add_option("DIR", contentDir, "a content folder (served catalogue or stored question files)")->required();

    // The macro returns from main by itself on --help, --version or a bad command line, so the
    // lines below see only accepted input.
    CLI11_PARSE(cli, argc, argv);
    // Runs without loading any settings, so the shared flags have no effect on it.
    if (check->parsed()) return CheckContent(contentDir, std::cout, std::cerr);
    if (demo->parsed()) return runDemo(common, demoOptions);
    if (soak->parsed()) return runSoak(common, soakOptions);
    if (play->parsed()) return runPlay(common, playOptions, playSeconds);
    return 0;
}
