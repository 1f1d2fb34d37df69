// Two players with the same display name: only the one who made the bingo sees its own-bingo
// animation; the other sees the bingo line like everybody else.
#include <gtest/gtest.h>

#include "MatchSim.h"

namespace {

using matchsim::MatchSim;
using matchsim::Peer;
using Reply = matchtest::ScriptedPlayer::Reply;

TEST(SameName, OnlyTheBingoMakerSeesTheOwnBingo) {
    MatchSim m(31);
    for (const char* n : {"Ana", "Bo", "Bo"}) m.add(n, {.roundLimit = 400});
    m.gather();
    // Ana and the second Bo never get the pool's first number right: only the first Bo can
    // complete the ticket.
    for (Peer* p : {&m[0], &m[2]})
        p->player->policy = [](const Question&) {
            auto* g = GameMngr::Instance();
            return !g->ranNumbers.empty() && g->curRanNumber == g->ranNumbers.front() ? Reply::Wrong : Reply::Correct;
        };
    m.start();
    ASSERT_TRUE(m.runUntil(
        [&] {
            for (auto& p : m.peers)
                if (!p->scene().ui->endSessionShown) return false;
            return true;
        },
        40000));
    auto maker = m[1].scene();
    ASSERT_TRUE(maker.game->isBingo);
    EXPECT_FALSE(maker.ui->bottomPopupBingoShown);
    EXPECT_EQ(m[1].log().count("BINGO: Bo/Bo"), 1u);
    auto namesake = m[2].scene();
    EXPECT_FALSE(namesake.game->isBingo);
    EXPECT_TRUE(namesake.ui->bottomPopupBingoShown);
    EXPECT_EQ(namesake.ui->bottomPopupBingoText, "Bo   BINGO");
    EXPECT_EQ(m[0].scene().ui->bottomPopupBingoText, "Bo   BINGO");
}

}  // namespace
