#pragma once
// `quizbingo soak`: many whole matches, each from sign-up to the stored report, on the loopback
// services under injected faults, each checked afterwards (SoakChecker.h). Every match has its
// own seed, drawn from the soak's; a failing match prints its seed and the command that replays
// it alone, exactly.
//
// The faults of the "standard" profile: 300 +- 200 ms each way, 10 % of transmissions lost and
// sent again, 5 % duplicated, reordering undone by the receiver; per match one player cut off for
// a few seconds and back, the master losing focus or going to the background for a few seconds,
// a late joiner, a player whose start arrives seconds after the others', in 30 % of the matches
// whoever is master then leaving the room for its start screens at a random moment, and in a
// third of the matches one player that also sends the master's procedures (forged draws, rounds,
// game overs and other players' collected numbers), which no peer may take. "none": no fault.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace qb {

class Settings;

struct SoakOptions {
    int matches = 50;
    std::uint64_t seed = 1;           // the soak's seed; each match draws its own from it
    std::uint64_t matchSeed = 0;      // non-zero: only the one match of this seed (a replay)
    std::string faults = "standard";  // "standard" or "none"
    double dt = 0.05;                 // simulated seconds per frame
    double seconds = 1500;            // simulated seconds one match may take at most
    // Test-only: "report-twice" makes the master post its report twice; "endless-routine" starts
    // a routine on each peer's end board that never ends.
    std::string plant;
    unsigned cores = 0;  // threads for the players' frames; 0: QB_SIM_CORES, else every core
};

// 0 when every match held every check; 1 when one failed; 2 when the set-up failed.
int RunSoak(const SoakOptions& options, const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace qb
