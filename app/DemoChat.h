#pragma once
// The demo's chat and voice step: every player writes a line in the room's text chat, the first
// one talks for a few seconds (generated speech as the microphone), and what each player
// received is printed.
#include <ostream>
#include <vector>

namespace qb {

class App;
class Simulation;

// Steps the simulation for `seconds` while the lines and the speech travel; prints on `out`.
void RunDemoChat(Simulation& sim, const std::vector<App*>& players, double dt, double seconds, std::ostream& out);

}  // namespace qb
