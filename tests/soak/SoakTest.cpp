// The soak end to end: planted faults (the master posts its report twice, a routine that never
// ends) are caught in the first match of the short soak, which prints its seed and a replay
// command, and the replay of that one seed fails the same way; the seeds that found real faults
// pass.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "app/Settings.h"
#include "app/Soak.h"

namespace qb {
namespace {

// Whole matches take minutes under the sanitizers; the release build and CI's soak play them.
#ifdef __SANITIZE_ADDRESS__
#define QB_SKIP_WHOLE_MATCHES() GTEST_SKIP() << "whole matches are played by the release build"
#else
#define QB_SKIP_WHOLE_MATCHES() (void)0
#endif

// Each planted fault is caught in the first match of the short soak, which prints the line of
// the rule it breaks and a replay command; the replay of that one seed fails the same way.
TEST(Soak, APlantedFaultIsCaughtAndItsSeedReplaysIt) {
    QB_SKIP_WHOLE_MATCHES();
    auto loaded = Settings::load(std::string(QB_SOURCE_DIR) + "/resources", "", "", nullptr);
    ASSERT_TRUE(loaded);
    const Settings& settings = *loaded;
    struct Case {
        const char* plant;
        const char* caught;  // part of the checker's line
    };
    const Case cases[] = {
        {"report-twice", "stored 2 reports"},
        {"endless-routine", "still runs 1 routine of GameUIMngr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plant);
        SoakOptions o;
        o.matches = 1;
        o.seed = 50;
        o.plant = c.plant;
        std::ostringstream out, err;
        ASSERT_EQ(RunSoak(o, settings, out, err), 1) << out.str() << err.str();
        const std::string text = out.str();
        EXPECT_NE(text.find(c.caught), std::string::npos) << text;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            text, m, std::regex(std::string("replay: quizbingo soak --match-seed ([0-9]+) --faults standard --plant ") + c.plant)))
            << text;

        SoakOptions replay = o;
        replay.matchSeed = std::stoull(m[1].str());
        std::ostringstream again;
        ASSERT_EQ(RunSoak(replay, settings, again, err), 1);
        // The same match, line for line, but for the wall time.
        auto firstMatch = [](const std::string& s) { return s.substr(0, s.find("soak: ")); };
        EXPECT_EQ(firstMatch(again.str()), firstMatch(text));
    }
}

// Seeds that found faults, each replayed whole under the standard faults and passing every check:
//  - a player far behind answered before the game over came, but its stage waited for the rest
//    of the question's time, so the progress with that answer went out after the report;
//  - a player behind by its latency, still answering when the master's game over came, counted
//    the answer after its last progress had gone out;
//  - a client asked for its number before the master had drawn again and rolled the answer,
//    the previous draw, once more;
//  - the same with the master's own draw, coming back to it from the next master after the role
//    moved (to a player a round behind, which then also missed the new master's draw);
//  - a hostile player's forgery, on its way when the service made it master, reached the others
//    as the master's own (a forged round limit left the other player waiting for ever); the
//    hostile now keeps quiet around the faults that move the role;
//  - the master left for its start screens: the handlers of its scene's components, run as the
//    scene was taken down, loaded the new scene in the middle of it (a crash);
//  - a late player's answer given before the end was scored only when its stage ended, after
//    the master's board and report: its own board and a later one showed 50 points more;
//  - a new master a round behind answered with its own last draw, older than the one the master
//    before it had rolled, which that one rolled again;
//  - a client's own draw, of a number a master had drawn earlier, was taken for that draw (the
//    soak now notes which rolls a peer drew itself);
//  - the role moved while the master was unfocused to a player waiting for its number, which
//    answered a request with the number its own draw start had put by, never rolled by anyone,
//    and then rolled one of its own that it told nobody;
//  - a question shown just before the game over ran out its time and then its interstitial,
//    still running when the soak counted routines 30 s after the report (the soak now waits 60);
//  - a master drew and left in the same frame, before the soak noted its draw, so the draw that
//    every peer played was missing from the masters' history.
class SeedThatFoundAFault : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SeedThatFoundAFault, Passes) {
    QB_SKIP_WHOLE_MATCHES();
    auto loaded = Settings::load(std::string(QB_SOURCE_DIR) + "/resources", "", "", nullptr);
    ASSERT_TRUE(loaded);
    SoakOptions o;
    o.matchSeed = GetParam();
    std::ostringstream out, err;
    EXPECT_EQ(RunSoak(o, *loaded, out, err), 0) << out.str() << err.str();
}

INSTANTIATE_TEST_SUITE_P(Soak, SeedThatFoundAFault,
                         ::testing::Values(4088419662272158307ull, 8323445853463659931ull, 2469588189546311529ull,
                                           6389378623318638229ull, 2394859992919720131ull, 10307413207671831467ull,
                                           14315882575126838721ull, 10598519079423501553ull, 3939438582419675541ull,
                                           2759428329241003511ull, 10654414624755739871ull, 7282390586652676525ull,
                                           5168910180715872579ull, 3570096187418299949ull));

}  // namespace
}  // namespace qb
