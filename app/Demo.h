#pragma once
// `quizbingo demo`: a whole match headless in accelerated simulated time, in one process. The
// content server serves samples/content on a free loopback port, the room and chat services
// run in-process on the simulated clock, and the local player and the simulated players are
// Apps with the game's scene, each played by a DemoPlayer. What the lobby will do (content
// download, room, sign-up, the master's "LoadGameData") is done here as named demo steps until
// the lobby is built. Prints the rounds, the scores, the bingo or the round limit and the final
// board, and writes pictures of the local player's screen.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace qb {

class Settings;

struct DemoOptions {
    int players = 3;                  // simulated players beside the local one
    std::uint64_t seed = 1;           // the simulation's and the drivers' seed
    double seconds = 1200;            // simulated seconds the match may take at most
    double dt = 0.02;                 // simulated seconds per frame
    std::string outDir = "demo-out";  // the screenshots
    std::string dataDir;              // the local player's persistent folder (empty: a fresh one)
    std::string logLevel;             // console log level of the simulated players (empty: off)
    std::string language = "en";      // the local player's UI language after the download
    int screenWidth = 1080;           // the local player's screen, pixels
    int screenHeight = 1920;
    unsigned cores = 0;  // threads for the players' frames; 0: QB_SIM_CORES, else every core
};

// 0 when the match ended with the end board on every peer; else a message on `err` and 1 (the
// match did not end in time) or 2 (the set-up failed).
int RunDemo(const DemoOptions& options, const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace qb
