// One seeded match played with the peers' frames one after another and side by side on several
// threads: every peer's whole log, what its bus carried and its end state, the server's log
// and the wire's counts are the same.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MatchSim.h"

namespace {

using matchsim::MatchSim;
using Reply = matchtest::ScriptedPlayer::Reply;

// One match to play, run once in turn and once side by side. The peer count must stay within the
// six names playMatch has, and outageAt is simulated time counted from the start of the match, not
// from the creation of the simulation.
struct Case {
    const char* name;
    int peers;
    qb::wire::LoopbackFaults faults;
    double outageAt;  // one peer's link goes out for a while (0: never)
};

// Everything the run left, as lines.
std::vector<std::string> playMatch(const Case& c, unsigned cores, std::uint64_t* sideBySideSteps) {
    // The seed is the same for each call, so two runs of one case differ in nothing but the number
    // of cores.
    MatchSim m(77);
    // Cores and faults are set before the first peer is added, so gathering already runs under
    // them.
    m.sim.setCores(cores);
    m.services.network().setFaults(c.faults);
    const char* names[] = {"Ana", "Bo", "Cy", "Di", "Ed", "Flo"};
    for (int i = 0; i < c.peers; ++i) m.add(names[i], {.roundLimit = 3, .questionTime = 6});
    m.gather();
    for (int i = 0; i < c.peers; ++i)
        m[static_cast<std::size_t>(i)].player->policy = [i](const Question&) {
            auto* g = GameMngr::Instance();
            // Index 3 is odd as well, so this test has to come before the next one. With five
            // peers, Di (3) never answers, Bo (1) is wrong on even numbers and right on odd ones,
            // and Ana, Cy and Ed are right each time.
            if (i % 4 == 3) return Reply::None;
            if (i % 2 == 1 && g->curRanNumber % 2 == 0) return Reply::Wrong;
            return Reply::Correct;
        };
    m.start();
    bool cut = false;
    const double from = m.now();
    const bool ended = m.runUntil(
        [&] {
            // The condition is evaluated again and again during the run, so the flag keeps it to a
            // single outage. An outageAt of 0 fails the first test and the wire is left alone.
            if (c.outageAt > 0 && !cut && m.now() - from >= c.outageAt) {
                cut = true;
                m.services.network().outage(m.peers.back()->name, 4);
            }
            for (auto& p : m.peers)
                if (!p->scene().ui->endSessionShown) return false;
            return true;
        },
        3000);
    // The match is played on a little past its end, so what happens just after it is compared too.
    m.run(5);

    std::vector<std::string> out;
    out.push_back(std::string("ended ") + (ended ? "yes" : "no") + " at " + std::to_string(m.now()));
    for (auto& p : m.peers) {
        const std::string who = p->name + ": ";
        for (const auto& l : p->log().lines()) out.push_back(who + std::to_string(static_cast<int>(l.level)) + " " + l.text);
        for (const auto& e : p->watcher->events) {
            std::ostringstream s;
            s << who << "bus " << e.at << " " << static_cast<int>(e.id) << " " << e.round << " " << e.inTicket << " " << e.number
              << " " << e.categoryCode;
            out.push_back(s.str());
        }
        auto s = p->scene();
        std::ostringstream end;
        end << who << "drawn";
        for (int n : s.game->ranNumbers) end << " " << n;
        end << " | " << s.ui->numbersGenerationsText << " asked " << s.quiz->numOfAskedQuestions << " seen "
            << p->player->questionsSeen << " taps " << p->player->tapsMade << " frames " << p->app->frameCount()
            << " next draw " << p->app->random().next();
        out.push_back(end.str());
    }
    for (const auto& l : m.services.serverLog().lines()) out.push_back("server: " + l.text);
    const auto st = m.services.network().stats();
    // The test reads the mismatch count from the last twelve characters of the last line, so this
    // must stay the final line and end with that count.
    out.push_back("wire " + std::to_string(st.packets) + " " + std::to_string(st.bytes) + " " + std::to_string(st.lost) + " " +
                  std::to_string(st.duplicatesDropped) + " trail " + std::to_string(st.trail) + " mismatches " + std::to_string(m.services.network().orderMismatches()));
    // A null pointer means that the caller does not want the count.
    if (sideBySideSteps) *sideBySideSteps = m.sim.sideBySideSteps();
    return out;
}

TEST(SideBySideFrames, AMatchPlaysTheSameOnOneCoreAndOnSeveral) {
    const Case cases[] = {
        {"a calm wire", 5, {}, 0},
        {"a lossy wire with one peer out for a while", 4, {.latency = 0.05, .jitter = 0.4, .loss = 0.2, .duplicate = 0.1, .resendDelay = 0.3, .timeout = 30}, 20},
        {"jitter and loss with no latency", 3, {.jitter = 0.05, .loss = 0.2, .duplicate = 0.1, .resendDelay = 0.1, .timeout = 30}, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t steps = 0;
        const auto inTurn = playMatch(c, 1, &steps);
        EXPECT_EQ(steps, 0u) << c.name;
        const auto sideBySide = playMatch(c, 4, &steps);
        // Without this lower bound the comparison could pass with both runs played in turn.
        EXPECT_GT(steps, 1000u) << c.name;
        ASSERT_FALSE(inTurn.empty());
        EXPECT_EQ(inTurn.front().substr(0, 9), "ended yes") << c.name;
        EXPECT_GT(inTurn.size(), 50u) << c.name;
        EXPECT_EQ(inTurn.back().substr(inTurn.back().size() - 12), "mismatches 0") << c.name;
        // Equal sizes are asserted first, so the loop below can index both lists by the same i.
        ASSERT_EQ(sideBySide.size(), inTurn.size()) << c.name;
        for (std::size_t i = 0; i < inTurn.size(); ++i) ASSERT_EQ(sideBySide[i], inTurn[i]) << c.name << ", line " << i;
    }
}

}  // namespace
