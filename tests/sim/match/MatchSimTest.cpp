// Whole matches of three peers on the loopback room service: to a bingo, to the round limit,
// the timings of the fall-backs, lost and forged messages, the master leaving, and the leave.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "MatchSim.h"
#include "platform/json/Json.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Input.h"

namespace {

using matchsim::MatchSim;
using matchsim::Peer;
using Reply = matchtest::ScriptedPlayer::Reply;
using Event = matchsim::Watcher::Event;

constexpr double kFrame = 0.021;  // a timing holds to the frame

bool allEnded(MatchSim& m, std::size_t from = 0) {
    for (std::size_t i = from; i < m.peers.size(); ++i)
        if (!m[i].scene().ui->endSessionShown) return false;
    return true;
}

std::size_t reports(Peer& p) { return p.log().count("POSTREPORTDATA"); }

// Three peers; the first to join (Ana) is the master.
struct Three : ::testing::Test {
    explicit Three(std::uint64_t seed = 21, matchtest::SceneOptions base = {}) : m(seed) {
        for (const char* n : {"Ana", "Bo", "Cy"}) m.add(n, base);
    }
    void play(double seconds = 3000) { ASSERT_TRUE(m.runUntil([&] { return allEnded(m); }, seconds)); }
    MatchSim m;
};

// ---------------------------------------------------------------------------------------------

struct Bingo : Three {
    Bingo() : Three(31, {.roundLimit = 400}) {}
};

TEST_F(Bingo, OnANonMasterClientEndsTheMatchForEverybody) {
    m.gather();
    // Ana and Cy never get the pool's first number right, so only Bo can complete the ticket.
    for (Peer* p : {&m[0], &m[2]})
        p->player->policy = [](const Question&) {
            auto* g = GameMngr::Instance();
            return !g->ranNumbers.empty() && g->curRanNumber == g->ranNumbers.front() ? Reply::Wrong : Reply::Correct;
        };
    m.start();
    play(40000);

    auto bo = m[1].scene();
    EXPECT_TRUE(bo.game->isBingo);
    EXPECT_TRUE(m[0].isMaster());
    EXPECT_FALSE(m[1].isMaster());
    EXPECT_EQ(m[1].log().count("BINGO: Bo/Bo"), 1u);  // the own bingo: both animations
    for (Peer* p : {&m[0], &m[2]}) {
        auto s = p->scene();
        EXPECT_FALSE(s.game->isBingo) << p->name;
        EXPECT_EQ(s.ui->bottomPopupBingoText, "Bo   BINGO") << p->name;
    }
    // With this seed the master's stage of the bingo round ended before Bo's (it shows its
    // question first), so its evaluation had run and drawn before Bo's GameOver came: no empty
    // GameOver follows, and every client ran the end once.
    const int ends = m[0].scene().ui->endBoardShownCount;
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(m[0].log().count("GAME OVER"), 0u);
    for (auto& p : m.peers) {
        auto s = p->scene();
        EXPECT_TRUE(s.game->isGameOver) << p->name;
        EXPECT_TRUE(s.ui->endSessionShown) << p->name;
        EXPECT_EQ(s.ui->endBoardShownCount, ends) << p->name;
    }
    EXPECT_EQ(reports(m[0]), 1u);
    EXPECT_EQ(reports(m[1]) + reports(m[2]), 0u);
    m.run(30);
    EXPECT_EQ(reports(m[0]), 1u);
}

// ---------------------------------------------------------------------------------------------

// The first seed, from `first`, whose master rolls a set-aside number in round 28.
struct RoundLimit : ::testing::Test {};

TEST_F(RoundLimit, WholeMatchWhoseRound28IsASetAsideNumber) {
    bool found = false;
    for (std::uint64_t seed = 1; seed <= 16 && !found; ++seed) {
        MatchSim m(seed);
        for (const char* n : {"Ana", "Bo", "Cy"}) m.add(n);
        m.gather();
        // Nobody gets the pool's first number right: no bingo can end the match early.
        for (auto& p : m.peers)
            p->player->policy = [](const Question&) {
                auto* g = GameMngr::Instance();
                return !g->ranNumbers.empty() && g->curRanNumber == g->ranNumbers.front() ? Reply::Wrong : Reply::Correct;
            };
        m.start();
        ASSERT_TRUE(m.runUntil([&] { return allEnded(m); }, 3000)) << seed;
        const auto heads = m[0].watcher->of(MSG_ID::ON_FINISH_HEAD_ROT);
        auto r28 = std::find_if(heads.begin(), heads.end(), [](const Event& e) { return e.round == 28; });
        ASSERT_NE(r28, heads.end());
        if (r28->inTicket) continue;
        found = true;
        SCOPED_TRACE(seed);
        // The match went on to a pool number and ended after its question stage.
        ASSERT_GT(heads.back().round, 28);
        EXPECT_TRUE(heads.back().inTicket);
        for (auto it = r28 + 1; it + 1 != heads.end(); ++it) EXPECT_FALSE(it->inTicket);
        const auto questions = m[0].watcher->of(MSG_ID::SEND_SELECTED_QUESTION_DETAILS);
        EXPECT_GT(questions.back().at, heads.back().at);
        for (auto& p : m.peers) {
            auto s = p->scene();
            EXPECT_EQ(s.ui->numbersGenerationsText, "28/28") << p->name;
            EXPECT_EQ(s.ui->endBoardShownCount, 1) << p->name;  // only the master's GameOver
            EXPECT_EQ(s.game->ranNumbers, m[0].scene().game->ranNumbers) << p->name;
            EXPECT_FALSE(s.game->isBingo);
        }
        EXPECT_EQ(reports(m[0]), 1u);
        EXPECT_EQ(reports(m[1]) + reports(m[2]), 0u);

        // Every set-aside roll: a 3 s window, no question, the next draw 1.5 s later.
        const auto& all = m[0].watcher->events;
        int fakes = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].id != MSG_ID::ON_FINISH_HEAD_ROT || all[i].inTicket) continue;
            const Event* draw = m[0].watcher->next(MSG_ID::NEW_RAN_NUM_GENERATED, all[i].at);
            ASSERT_NE(draw, nullptr);
            EXPECT_NEAR(draw->at - all[i].at, 4.5, kFrame);
            const Event* q = m[0].watcher->next(MSG_ID::SEND_SELECTED_QUESTION_DETAILS, all[i].at);
            if (q) {
                EXPECT_GT(q->at, draw->at);
            }
            ++fakes;
        }
        EXPECT_GT(fakes, 0);
    }
    EXPECT_TRUE(found) << "no seed gave a set-aside number in round 28";
}

// ---------------------------------------------------------------------------------------------

TEST_F(Three, AClientThatNeverHearsTheMasterDrawsAndPicksLocally) {
    m.gather();
    // Bo hears the pool, then nothing more from the master.
    m[1].network()->incomingFilter = [](const qb::RpcCall& c) {
        return c.sender.actorNumber != 1 || c.method == "ReceiveGeneratedNumbersList";
    };
    m.start();
    m.run(400);
    const auto& w = *m[1].watcher;
    int draws = 0, picks = 0;
    for (const auto& e : w.events) {
        if (e.id == MSG_ID::NEW_RAN_NUM_GENERATED) {
            // The local draw rolls 25 s after the draw start; the roll takes 2 s.
            const Event* stop = w.next(MSG_ID::ON_FINISH_HEAD_ROT, e.at);
            if (!stop) continue;
            EXPECT_NEAR(stop->at - e.at, 25 + 2, kFrame);
            ++draws;
        }
        if (e.id == MSG_ID::ON_FINISH_HEAD_ROT && e.inTicket) {
            // The find window (6 s), the ask step 0.6 s later, the local pick 7 s after that.
            const Event* q = w.next(MSG_ID::SEND_SELECTED_QUESTION_DETAILS, e.at);
            if (!q) continue;
            EXPECT_NEAR(q->at - e.at, 6 + 0.6 + 7, kFrame);
            ++picks;
        }
    }
    EXPECT_GE(draws, 3);
    EXPECT_GE(picks, 1);
    EXPECT_GT(m[1].scene().quiz->numOfAskedQuestions, 0);
}

TEST_F(Three, ASelectorArrivingDuringTheFindWindowIsDroppedAndAskedForAgain) {
    m[2].options.rollSeconds = 4;  // Cy's head rolls 2 s longer than the master's
    m.gather();
    m.start();
    m.run(600);
    auto& log = m[2].log();
    ASSERT_GT(log.count("question selector dropped: the find window has not ended since the last question"), 0u);
    // Round 1 too: Cy's first window runs its 6 s, and the first question is the master's,
    // asked for 2 s after Cy's ask step.
    {
        const Event* head = m[2].watcher->next(MSG_ID::ON_FINISH_HEAD_ROT, 0);
        const Event* q = m[2].watcher->next(MSG_ID::SEND_SELECTED_QUESTION_DETAILS, 0);
        ASSERT_TRUE(head && q);
        ASSERT_TRUE(head->inTicket);
        EXPECT_NEAR(q->at - head->at, 6 + 0.6 + 2, 0.2);
        EXPECT_EQ(q->categoryCode, m[0].watcher->of(MSG_ID::SEND_SELECTED_QUESTION_DETAILS).front().categoryCode);
    }
    // Each of Cy's questions after a drop came from the master's answer: shown about 2 s after
    // its ask step, well before the local pick would (7 s), with the master's category.
    const auto& w = *m[2].watcher;
    const auto masters = m[0].watcher->of(MSG_ID::SEND_SELECTED_QUESTION_DETAILS);
    int asked = 0;
    for (const auto& e : w.events) {
        if (e.id != MSG_ID::ON_FINISH_HEAD_ROT || !e.inTicket) continue;
        const Event* q = w.next(MSG_ID::SEND_SELECTED_QUESTION_DETAILS, e.at);
        if (!q) continue;
        const double sinceAsk = q->at - (e.at + 6 + 0.6);
        if (sinceAsk < 1.9) continue;  // the master's selector came after the window: taken at once
        EXPECT_LT(sinceAsk, 2.5);
        auto master = std::find_if(masters.rbegin(), masters.rend(), [&](const Event& me) { return me.at <= q->at; });
        ASSERT_NE(master, masters.rend());
        EXPECT_EQ(q->categoryCode, master->categoryCode);
        ++asked;
    }
    EXPECT_GT(asked, 0);
}

// Peers whose match starts 3 s apart, the master first or last: every one runs its rules and
// set-up whole (numbers that come during the rules wait for the set-up), gets the master's pool
// and plays to the same end.
TEST(Staggered, PeersStartingThreeSecondsApartAllPlayTheMatch) {
    for (bool masterFirst : {true, false}) {
        SCOPED_TRACE(masterFirst ? "the master first" : "the master last");
        MatchSim m(61);
        for (const char* n : {"Ana", "Bo", "Cy"}) m.add(n);
        m.gather();
        for (std::size_t i = 0; i < m.peers.size(); ++i) {
            matchtest::Load(*m[masterFirst ? i : m.peers.size() - 1 - i].app);
            m.run(3);
        }
        ASSERT_TRUE(m.runUntil([&] { return allEnded(m); }, 3000));
        const auto ana = m[0].scene();
        for (auto& p : m.peers) {
            auto s = p->scene();
            EXPECT_FALSE(s.ui->rulesShown) << p->name;
            EXPECT_EQ(s.ui->userNameInBingoScreenText, p->name);
            EXPECT_EQ(s.ui->numBtnsList.size(), 20u) << p->name;
            EXPECT_EQ(s.game->ranNumbers, ana.game->ranNumbers) << p->name;
            EXPECT_GT(s.quiz->numOfAskedQuestions, 5) << p->name;
            EXPECT_TRUE(s.game->isGameOver) << p->name;
            // Every peer's first roll is the master's first number.
            EXPECT_EQ(p->watcher->of(MSG_ID::ON_FINISH_HEAD_ROT).front().number,
                      m[0].watcher->of(MSG_ID::ON_FINISH_HEAD_ROT).front().number)
                << p->name;
        }
        // Started after the master, both took its first number during their rules and held it.
        const std::size_t held = masterFirst ? 1u : 0u;
        EXPECT_EQ(m[1].log().count("held until the set-up has run"), held);
        EXPECT_EQ(m[2].log().count("held until the set-up has run"), held);
        EXPECT_EQ(reports(m[0]), 1u);
    }
}

// ---------------------------------------------------------------------------------------------

TEST_F(Three, LostMasterMessagesAreRecoveredByAskingAgain) {
    m.gather();
    // Bo misses the master's pool broadcast, its first number and its first selector.
    auto lost = std::make_shared<std::vector<std::string>>();
    m[1].network()->incomingFilter = [lost](const qb::RpcCall& c) {
        if (c.sender.actorNumber != 1) return true;
        for (const char* method : {"ReceiveGeneratedNumbersList", "ReceiveGeneratedNumber", "ReceiveQuestionId"})
            if (c.method == method && std::count(lost->begin(), lost->end(), method) == 0) {
                lost->push_back(method);
                return false;
            }
        return true;
    };
    m.start();
    play();
    EXPECT_EQ(lost->size(), 3u);
    auto ana = m[0].scene(), bo = m[1].scene();
    EXPECT_EQ(bo.game->ranNumbers, ana.game->ranNumbers);  // the pool came by the request
    EXPECT_EQ(bo.ui->numBtnsList.size(), 20u);

    // Bo's first roll is the master's first draw, taken from the master's answer.
    const auto boHeads = m[1].watcher->of(MSG_ID::ON_FINISH_HEAD_ROT);
    const auto anaHeads = m[0].watcher->of(MSG_ID::ON_FINISH_HEAD_ROT);
    ASSERT_FALSE(boHeads.empty());
    EXPECT_EQ(boHeads.front().number, anaHeads.front().number);
    const Event boDraw = m[1].watcher->of(MSG_ID::NEW_RAN_NUM_GENERATED).front();
    EXPECT_GT(boHeads.front().at - boDraw.at, 10 + 2);  // asked at 10 s, then the 2 s roll
    EXPECT_LT(boHeads.front().at - boDraw.at, 13);
    // Bo's first question has the master's first category, asked for again.
    const auto boQ = m[1].watcher->of(MSG_ID::SEND_SELECTED_QUESTION_DETAILS);
    const auto anaQ = m[0].watcher->of(MSG_ID::SEND_SELECTED_QUESTION_DETAILS);
    ASSERT_FALSE(boQ.empty());
    EXPECT_EQ(boQ.front().categoryCode, anaQ.front().categoryCode);
    EXPECT_EQ(reports(m[0]), 1u);
}

struct LossyNetwork : Three {
    LossyNetwork() : Three(41) {
        qb::wire::LoopbackFaults f;
        f.latency = 0.05;
        f.jitter = 0.8;
        f.loss = 0.3;
        f.resendDelay = 0.5;
        f.duplicate = 0.1;
        f.timeout = 30;
        m.services.network().setFaults(f);
    }
};

TEST_F(LossyNetwork, AMatchStillEndsTheSameForEverybody) {
    m.gather();
    m.start();
    play(5000);
    for (auto& p : m.peers) {
        auto s = p->scene();
        EXPECT_EQ(s.game->ranNumbers, m[0].scene().game->ranNumbers) << p->name;
        EXPECT_EQ(s.ui->numbersGenerationsText, "28/28") << p->name;
        EXPECT_GT(s.quiz->numOfAskedQuestions, 5) << p->name;
    }
    EXPECT_GT(m.services.network().stats().lost, 0u);
    EXPECT_EQ(reports(m[0]), 1u);
}

// ---------------------------------------------------------------------------------------------

struct MasterLeaves : Three {
    MasterLeaves() : Three(51, {.roundLimit = 10}) {}
};

TEST_F(MasterLeaves, TheNextMasterDrawsPicksAndEnds) {
    m.gather();
    m.start();
    ASSERT_TRUE(m.runUntil([&] { return m[0].scene().game->curNumOfNewRanNumGenerations >= 3; }, 1000));
    const double left = m.now();
    m[0].app->callInto([&] { m[0].scene().ui->GoBackToRegistration(); });  // Ana leaves for the start screens
    ASSERT_TRUE(m.runUntil([&] { return m[1].isMaster(); }, 30));
    ASSERT_TRUE(m.runUntil([&] { return allEnded(m, 1); }, 3000));

    EXPECT_FALSE(m[0].client->inRoom());
    EXPECT_EQ(m[0].builds, 2);
    // Bo drew: its rolls after the hand-over follow its draw starts by the roll alone.
    int ownDraws = 0;
    for (const auto& e : m[1].watcher->events) {
        if (e.id != MSG_ID::NEW_RAN_NUM_GENERATED || e.at < left + 30) continue;
        const Event* stop = m[1].watcher->next(MSG_ID::ON_FINISH_HEAD_ROT, e.at);
        if (stop && stop->at - e.at < 2 + kFrame) ++ownDraws;
    }
    EXPECT_GT(ownDraws, 0);
    // Bo picked: Cy's questions after the hand-over carry Bo's categories.
    const auto boQ = m[1].watcher->of(MSG_ID::SEND_SELECTED_QUESTION_DETAILS);
    const auto cyQ = m[2].watcher->of(MSG_ID::SEND_SELECTED_QUESTION_DETAILS);
    ASSERT_FALSE(cyQ.empty());
    EXPECT_EQ(cyQ.back().categoryCode, boQ.back().categoryCode);
    EXPECT_NEAR(cyQ.back().at, boQ.back().at, 0.5);
    // Bo ended the match and had the report posted.
    EXPECT_EQ(reports(m[1]), 1u);
    EXPECT_EQ(reports(m[0]) + reports(m[2]), 0u);
    for (std::size_t i = 1; i < 3; ++i) EXPECT_TRUE(m[i].scene().game->isGameOver);
}

// ---------------------------------------------------------------------------------------------

TEST_F(Three, ForgedPoolNumberAndGameOverFromANonMasterAreIgnored) {
    m.gather();
    m.start();
    m.run(4);  // the rules are shown; the master has sent no pool yet
    auto& cy = *m[2].client;
    const int view = m[2].options.viewId;
    cy.call(view, "ReceiveGeneratedNumbersList", qb::RpcTarget::Others, {GameMngr::PoolToJson({1, 2, 3})});
    m.run(1);
    EXPECT_FALSE(m[1].scene().game->generatedNumbersListReceived);
    ASSERT_TRUE(m.runUntil([&] { return m[1].scene().game->curRanNumber > 0; }, 60));
    const int roundBo = m[1].scene().game->curNumOfNewRanNumGenerations;
    const int numberAna = m[0].scene().game->curRanNumber;
    cy.call(view, "ReceiveGeneratedNumber", qb::RpcTarget::Others, {qb::json::writeIndented(GeneratedRandNumMsg(27, true))});
    cy.call(view, "ReceiveSyncRoundsNumber", qb::RpcTarget::Others, {27});
    cy.call(view, "GameOver", qb::RpcTarget::Others, {std::string()});
    cy.call(view, "GameOver", qb::RpcTarget::Others, {qb::json::writeIndented(GameOverMsg(true, "Ana"))});
    m.run(1);
    for (Peer* p : {&m[0], &m[1]}) {
        auto s = p->scene();
        EXPECT_EQ(s.game->ranNumbers, m[0].scene().game->ranNumbers) << p->name;
        EXPECT_FALSE(s.game->isGameOver) << p->name;
        EXPECT_GE(p->log().count("ignored"), p == &m[1] ? 5u : 4u) << p->name;
        EXPECT_GE(p->log().count("Cy_"), 1u) << p->name;  // the log names the sender
    }
    EXPECT_NE(m[1].scene().game->curNumOfNewRanNumGenerations, 27);
    EXPECT_EQ(m[1].scene().game->curNumOfNewRanNumGenerations, roundBo);
    EXPECT_EQ(m[0].scene().game->curRanNumber, numberAna);
    play();
    EXPECT_EQ(reports(m[0]), 1u);
}

TEST_F(Three, EscapeTwiceLeavesOnceAndTheSceneLoadsAgain) {
    m.gather();
    m.start();
    m.run(40);
    auto& keys = m[1].app->service<qb::Input>();
    keys.tapKey(qb::Key::Escape);
    m.step();
    keys.tapKey(qb::Key::Escape);
    m.step();
    m.run(1);
    EXPECT_EQ(m[1].log().count("---------------------------------- Leaving Room ----------------------------------"), 1u);
    EXPECT_EQ(m[1].log().count("---------------------------------- Loading Registration Scene ----------------------------------"), 1u);
    EXPECT_EQ(m[1].builds, 2);
    m.run(1);
    EXPECT_FALSE(m[1].client->inRoom());
    EXPECT_FALSE(m[1].scene().globals->isGameStarted);
    EXPECT_FALSE(m[1].app->quitRequested());
    // The others play on without Bo.
    ASSERT_TRUE(m.runUntil([&] { return m[0].scene().ui->endSessionShown && m[2].scene().ui->endSessionShown; }, 3000));
    EXPECT_EQ(reports(m[0]), 1u);
}

}  // namespace
