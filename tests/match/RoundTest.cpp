// One round of the match loop on one client, its room faked: every send of the master and of a
// client over a round against the procedure table (method, target, flush, time), the
// evaluation on a prepared ticket, the find window's rules, the end's guards, a client that
// starts late and a selector that comes during the first find window.
#include <algorithm>

#include <gtest/gtest.h>

#include "FakeRoom.h"
#include "MatchTestScene.h"
#include "match/MessageBus.h"
#include "platform/json/Json.h"

namespace {

using matchtest::FakeRoom;
using matchtest::SendRow;
constexpr auto All = MatchTarget::All;
constexpr auto Others = MatchTarget::Others;
constexpr auto Master = MatchTarget::MasterClient;
constexpr auto Player = MatchTarget::Player;

const std::vector<int> kPool{3, 17, 8, 25, 1, 12, 20, 6, 28, 14, 9, 22, 5, 19, 11, 27, 2, 16, 24, 10};

// Counts what the loop publishes on the bus.
class BusCount : public qb::Component {
public:
    int progress = 0;
    int draws = 0;

protected:
    void onStart() override {
        MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) {
            if (m->msgID() == MSG_ID::SEND_USER_PROGRESS_DATA) ++progress;
            if (m->msgID() == MSG_ID::NEW_RAN_NUM_GENERATED) ++draws;
        });
    }
};

struct Round : ::testing::Test {
    Round() : app(qb::AppOptions{.name = "round", .seed = 8, .consoleLogLevel = "off"}) {
        room.clock = &app;
        MatchNetwork::Set(app, &room);
        s = matchtest::BuildMatchScene(app, {.userName = "Ana", .nickName = "Ana_id3", .viewId = 0, .questionTime = 12});
        s.quiz->onQuestionStageFinished.add([this] { stageEnds.push_back(now()); });
        player = &app.createObject("player").add<matchtest::ScriptedPlayer>();
        player->tapCells = false;
        bus = &app.createObject("bus").add<BusCount>();
        log = &app.captureLog();
        app.step(0.02);
    }
    ~Round() override { MatchNetwork::Set(app, nullptr); }
    void rpc(const std::string& method, int from, MatchArg arg) {
        qb::App::Scope scope(app);
        s.game->OnRpc(method, room.player(from), arg);
    }
    static std::string text(const GeneratedRandNumMsg& m) { return qb::json::writeIndented(m); }
    static std::string selector(int category) {
        QuestionRecvFormat q;
        q.categoryID = category;
        q.categoryCode = category + 1;
        return qb::json::writeIndented(q);
    }
    // Time 0 is the frame in which the loop takes the start flag.
    void start() {
        s.globals->isGameStarted = true;
        t0 = app.time() + 0.02;
    }
    void runTo(double t) {
        while (app.time() - t0 < t - 1e-6) app.step(0.02);
    }
    double now() const { return app.time() - t0; }
    // Runs until the question stage has ended `n` times, and `after` seconds more.
    void runPastStageEnd(std::size_t n, double after) {
        for (int i = 0; i < 100000 && stageEnds.size() < n; ++i) app.step(0.02);
        ASSERT_EQ(stageEnds.size(), n);
        runTo(stageEnds.back() + after);
    }
    // A time of the stage's end, the same way the sends are rounded.
    double stageEnd() const { return static_cast<double>(static_cast<long long>(stageEnds.back() * 10 + 0.5)) / 10; }
    std::vector<SendRow> sends() const { return matchtest::rows(room.sent, t0); }
    // Rolls n as a pool number now (as the master's own draw would), on a filled ticket.
    void roll(int n) {
        app.callInto([&] { s.game->StartRotateRobotHead(GeneratedRandNumMsg(n, true)); });
    }

    FakeRoom room;
    qb::App app;
    matchtest::MatchScene s;
    matchtest::ScriptedPlayer* player = nullptr;
    BusCount* bus = nullptr;
    qb::LogCapture* log = nullptr;
    double t0 = 0;
    std::vector<double> stageEnds;  // since t0; the stage's length is the quiz stage's own
};

// The master's round: rules 8 s, set-up (pool), first draw 2.5 s later, roll 2 s, find window
// 6 s, ask step 0.6 s later, the round sync 10 s after the question, the collected numbers at
// the stage's end and the next draw 1.5 s after it. Cy asks for all three.
TEST_F(Round, TheMastersSendsOverOneRound) {
    start();
    runTo(9);
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", 3, room.player(3));
    runTo(11);
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumber", 3, room.player(3));
    runTo(20);
    rpc("CallMsgAfterTimeout_ReceiveQuestionId", 3, room.player(3));
    rpc("CallMsgAfterTimeout_ReceiveQuestionId", 3, room.player(2));  // on Bo's behalf: dropped
    runPastStageEnd(1, 2);
    const double end = stageEnd();
    ASSERT_GT(end, 29.1 - 1.5);  // the next roll would cancel the sync
    const std::vector<SendRow> expected{
        {0.0, "AddNumberToAllUsersCollectedList", All, 0, true, ""},
        {8.0, "ReceiveGeneratedNumbersList", All, 0, true, ""},
        {9.0, "ReceiveGeneratedNumbersList", Player, 3, true, ""},
        {10.5, "ReceiveGeneratedNumber", Others, 0, true, ""},
        {11.0, "ReceiveGeneratedNumber", Player, 3, false, ""},
        {19.1, "ReceiveQuestionId", Others, 0, true, ""},
        {20.0, "ReceiveQuestionId", Player, 3, true, ""},
        {29.1, "ReceiveSyncRoundsNumber", All, 0, false, "1"},
        {end, "AddNumberToAllUsersCollectedList", All, 0, true, ""},
        {end + 1.5, "ReceiveGeneratedNumber", Others, 0, true, ""},
    };
    EXPECT_EQ(sends(), expected);
    // The answers carry what the master sent to everybody.
    EXPECT_EQ(room.sent[2].arg, room.sent[1].arg);
    EXPECT_EQ(room.sent[4].arg, room.sent[3].arg);
    EXPECT_EQ(room.sent[6].arg, room.sent[5].arg);
    // Each draw names the round it opens.
    EXPECT_EQ(qb::json::read<GeneratedRandNumMsg>(std::get<std::string>(room.sent[3].arg)).value.round, 1);
    EXPECT_EQ(qb::json::read<GeneratedRandNumMsg>(std::get<std::string>(room.sent.back().arg)).value.round, 2);
}

// A client's round: asks for the pool 2 s after its set-up, for the number 10 s after its draw
// start, for the selector 2 s after its ask step, and sends its collected numbers at the
// rules and the stage's end; its next draw start comes 1.5 s after the stage.
TEST_F(Round, AClientsSendsOverOneRound) {
    room.localActor = 2;
    start();
    runTo(11);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    runTo(21);
    rpc("ReceiveGeneratedNumber", 1, text({kPool[4], true}));
    runTo(32);
    rpc("ReceiveQuestionId", 1, selector(2));
    runPastStageEnd(1, 11.6);
    const double end = stageEnd();
    const std::vector<SendRow> expected{
        {0.0, "AddNumberToAllUsersCollectedList", All, 0, true, ""},
        {10.0, "CallMsgAfterTimeout_ReceiveGeneratedNumbersList", All, 0, true, "player 2"},
        {20.5, "CallMsgAfterTimeout_ReceiveGeneratedNumber", Master, 0, true, "player 2"},
        {31.6, "CallMsgAfterTimeout_ReceiveQuestionId", Master, 0, true, "player 2"},
        {end, "AddNumberToAllUsersCollectedList", All, 0, true, ""},
        {end + 1.5 + 10, "CallMsgAfterTimeout_ReceiveGeneratedNumber", Master, 0, true, "player 2"},
    };
    EXPECT_EQ(sends(), expected);
    EXPECT_EQ(s.quiz->numOfAskedQuestions, 1);
    EXPECT_EQ(s.quiz->recvQuestDetails->categoryCode, 3);
}

TEST_F(Round, TheRoundSyncSendsTheCounterClampedToTheLimit) {
    start();
    runTo(8.1);
    s.game->curNumOfNewRanNumGenerations = 40;  // many set-aside rounds
    runTo(29.2);
    const auto sync = room.named("ReceiveSyncRoundsNumber");
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(std::get<int>(sync[0].arg), 28);
}

TEST_F(Round, SetUpShowsTheLabelsHidesTheRulesAndFillsTheTicket) {
    start();
    runTo(7.9);
    EXPECT_TRUE(s.ui->rulesShown);
    EXPECT_EQ(s.ui->userNameInBingoScreenText, "");
    EXPECT_TRUE(s.ui->numBtnsList.empty());
    runTo(8.1);
    EXPECT_FALSE(s.ui->rulesShown);
    EXPECT_EQ(s.ui->userNameInBingoScreenText, "Ana");
    EXPECT_EQ(s.ui->numbersGenerationsText, "0/28");
    EXPECT_EQ(s.ui->numBtnsList.size(), 20u);
}

// The master's first number reaches a client that started 3 s after the master during its
// rules: the number waits for the set-up, which runs whole, and then rolls.
TEST_F(Round, ALateClientTakesTheFirstNumberAfterItsSetUp) {
    room.localActor = 2;
    start();
    runTo(5);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));  // the master's set-up at its 8 s
    runTo(7.5);
    rpc("ReceiveGeneratedNumber", 1, text({kPool[3], true}));  // its first draw at 10.5 s
    runTo(7.9);
    EXPECT_EQ(s.game->curRanNumber, -1);
    EXPECT_TRUE(s.ui->rulesShown);
    runTo(8.1);
    EXPECT_FALSE(s.ui->rulesShown);
    EXPECT_EQ(s.ui->userNameInBingoScreenText, "Ana");
    EXPECT_EQ(s.ui->numbersGenerationsText, "0/28");
    EXPECT_EQ(s.ui->numBtnsList.size(), 20u);
    EXPECT_EQ(s.game->curRanNumber, kPool[3]);
    runTo(10.2);  // the 2 s roll has ended
    EXPECT_TRUE(s.game->allowSelectNumberOnTicket);
    EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 1);
    EXPECT_EQ(bus->draws, 1);  // the number's own reset; no draw start of its own
    runTo(12);
    EXPECT_EQ(bus->draws, 1);
}

// A master asked before it has drawn again answers with the draw the client played already:
// the same round comes again and is dropped, as is an older round (a new master a round behind
// answering with its own last draw), while the same set-aside number drawn for the next round,
// and a draw from a peer that sends no round, are rolled.
TEST_F(Round, ADrawOfARoundAlreadyPlayedIsDropped) {
    room.localActor = 2;
    start();
    runTo(5);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    runTo(10.7);  // the client's own draw start has come: it waits for the master's number
    const int start = bus->draws;
    const std::vector<GeneratedRandNumMsg> arriving{{4, false, 1}, {4, false, 1}, {4, false, 2}, {9, false, 1},
                                                    {7, false, 0}, {7, false, 0}};
    std::vector<std::pair<int, int>> seen;  // per message: the number rolled, the rolls so far
    for (const auto& m : arriving) {
        rpc("ReceiveGeneratedNumber", 1, text(m));
        app.step(0.02);
        seen.emplace_back(s.game->curRanNumber, bus->draws - start);
    }
    const std::vector<std::pair<int, int>> expected{{4, 1}, {4, 1}, {4, 2}, {4, 2}, {7, 3}, {7, 4}};
    EXPECT_EQ(seen, expected);
}

// The role moves on after this master's draw (it went to the background): asked before it has
// drawn, the new master answers with that draw, which this peer rolled as master. It is dropped
// like a draw taken as a client; the new master's draw of the next round is rolled.
TEST_F(Round, AMastersOwnDrawThatComesBackFromTheNextMasterIsDropped) {
    start();
    runTo(10.7);  // the first draw is out (10.5 s)
    ASSERT_EQ(bus->draws, 1);
    const auto own = qb::json::read<GeneratedRandNumMsg>(std::get<std::string>(room.sent.back().arg)).value;
    ASSERT_EQ(own.round, 1);
    room.masterActor = 2;
    runPastStageEnd(1, 1.6);  // its next draw start has come, as a client now: it waits for one
    const int start = bus->draws;
    const std::vector<GeneratedRandNumMsg> arriving{own, {own.ranNum == 4 ? 7 : 4, false, 2}};
    std::vector<std::pair<int, int>> seen;  // per message: the number rolled, the rolls so far
    for (const auto& m : arriving) {
        rpc("ReceiveGeneratedNumber", 2, text(m));
        app.step(0.02);
        seen.emplace_back(s.game->curRanNumber, bus->draws - start);
    }
    const std::vector<std::pair<int, int>> expected{{own.ranNum, 0}, {arriving[1].ranNum, 1}};
    EXPECT_EQ(seen, expected);
}

// The master goes to the background while this client waits for its number of round 2, and the
// role comes here: at its next step of the wait (the ask at 10 s, the local draw at 25 s) it draws
// as the master, for everybody and with the round, instead of asking itself or rolling a number
// nobody else plays. Asked meanwhile, it answers with the draw it rolled last, not with the
// number its own draw start put by.
struct RoleDuringTheNumberWait : Round, ::testing::WithParamInterface<double> {};

TEST_P(RoleDuringTheNumberWait, TheNewMasterDrawsForEverybodyAndAnswersWithWhatItRolled) {
    const double roleAfter = GetParam();  // seconds into the wait
    room.localActor = 2;
    start();
    runTo(5);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    runTo(10.6);
    const GeneratedRandNumMsg first{4, false, 1};  // set aside: a short window, then the next draw start
    rpc("ReceiveGeneratedNumber", 1, text(first));
    const int before = bus->draws;
    for (int i = 0; i < 1000 && bus->draws == before; ++i) app.step(0.02);
    ASSERT_EQ(bus->draws, before + 1);
    const double waitFrom = now();
    room.sent.clear();
    runTo(waitFrom + roleAfter);
    room.masterActor = 2;
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumber", 3, room.player(3));
    const bool asked = roleAfter > 10;
    const double drawAt = waitFrom + (asked ? 25 : 10);
    runTo(drawAt + 0.1);
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumber", 3, room.player(3));

    auto at = [](double t) { return static_cast<double>(static_cast<long long>(t * 10 + 0.5)) / 10; };
    std::vector<SendRow> expected;
    if (asked) expected.push_back({at(waitFrom + 10), "CallMsgAfterTimeout_ReceiveGeneratedNumber", Master, 0, true, "player 2"});
    expected.push_back({at(waitFrom + roleAfter), "ReceiveGeneratedNumber", Player, 3, false, ""});
    expected.push_back({at(drawAt), "ReceiveGeneratedNumber", Others, 0, true, ""});
    expected.push_back({at(drawAt + 0.1), "ReceiveGeneratedNumber", Player, 3, false, ""});
    ASSERT_EQ(sends(), expected);
    auto arg = [&](std::size_t i) { return std::get<std::string>(room.sent[i].arg); };
    const std::size_t k = asked ? 1 : 0;
    EXPECT_EQ(arg(k), text(first));
    const auto mine = qb::json::read<GeneratedRandNumMsg>(arg(k + 1)).value;
    EXPECT_EQ(mine.round, 2);
    EXPECT_EQ(s.game->curRanNumber, mine.ranNum);
    EXPECT_EQ(arg(k + 2), arg(k + 1));
    EXPECT_EQ(log->count("this client draws"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Round, RoleDuringTheNumberWait, ::testing::Values(2.0, 12.0));

// Round 1: the master's selector comes while this client's first find window is still open.
// It is dropped, the window runs its 6 s, and the client asks 2 s after its ask step.
TEST_F(Round, ASelectorDuringTheFirstFindWindowIsDroppedAndAskedFor) {
    room.localActor = 2;
    start();
    runTo(8.5);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    rpc("ReceiveGeneratedNumber", 1, text({kPool[0], true}));
    runTo(12);  // the window opened at 10.5
    ASSERT_TRUE(s.game->allowSelectNumberOnTicket);
    rpc("ReceiveQuestionId", 1, selector(1));
    EXPECT_FALSE(s.quiz->IsQuestionShown());
    EXPECT_TRUE(s.game->allowSelectNumberOnTicket);
    EXPECT_EQ(log->count("question selector dropped: the find window has not ended since the last question"), 1u);
    runTo(16.4);
    EXPECT_TRUE(s.game->allowSelectNumberOnTicket);
    runTo(19.2);
    const auto asked = room.named("CallMsgAfterTimeout_ReceiveQuestionId");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(asked[0].at - t0, 10.5 + 6 + 0.6 + 2, 0.021);
    rpc("ReceiveQuestionId", 1, selector(1));
    EXPECT_TRUE(s.quiz->IsQuestionShown());
}

// The find window by the state of the drawn number: taps open only for a number not yet
// collected; the fail sound when the number was neither tapped nor collected; the bonus label
// on the question of a collected number.
TEST_F(Round, TheFindWindowByTheNumbersState) {
    start();
    runTo(8.1);
    const struct {
        const char* name;
        bool collected, tapped;
        bool tapsOpen, failSound, bonusLabel;
    } cases[] = {
        {"neither", false, false, true, true, false},
        {"tapped", false, true, true, false, false},
        {"collected before", true, false, false, false, true},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = s.game->ranNumbers[static_cast<std::size_t>(k++)];
        if (c.collected) s.game->SetCellAsCollected(n, true);
        log->clear();
        roll(n);
        const double rolled = now();
        runTo(rolled + 2.1);
        EXPECT_EQ(s.game->allowSelectNumberOnTicket, c.tapsOpen);
        if (c.tapped) {
            auto it = std::find_if(s.ui->numBtnsList.begin(), s.ui->numBtnsList.end(),
                                   [&](NumBtn* b) { return b->buttonNum == n; });
            ASSERT_NE(it, s.ui->numBtnsList.end());
            (*it)->PressNum();
            EXPECT_TRUE(s.game->isNumberCellBtnPressed);
        }
        runTo(rolled + 2 + 6 + 0.7);  // the master's question is shown
        ASSERT_TRUE(s.quiz->IsQuestionShown());
        EXPECT_FALSE(s.game->allowSelectNumberOnTicket);
        EXPECT_EQ(log->count("sound: fail to select the number"), c.failSound ? 1u : 0u);
        EXPECT_EQ(s.ui->bonusQuestionTextShown, c.bonusLabel);
        // The question stage ends; the next case's roll comes before the next draw.
        runPastStageEnd(static_cast<std::size_t>(k), 0.1);
    }
}

// A question shown while the find window is open closes the taps.
TEST_F(Round, TheTapClosesWhenTheQuestionShows) {
    room.localActor = 2;
    start();
    runTo(8.5);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    rpc("ReceiveGeneratedNumber", 1, text({kPool[0], true}));
    runTo(11);
    ASSERT_TRUE(s.game->allowSelectNumberOnTicket);
    s.game->allowReceiveQuestionIdMsgs = true;  // as if a window had ended since the last question
    rpc("ReceiveQuestionId", 1, selector(0));
    ASSERT_TRUE(s.quiz->IsQuestionShown());
    EXPECT_FALSE(s.game->allowSelectNumberOnTicket);
}

// After the game over, neither the local draw of a number wait nor a selector does anything.
// A client behind the master answers right; the master's end comes while the client's stage
// still runs out the question's time. The record that goes out at once holds the answer's
// points, and the stage's end adds them no second time.
TEST_F(Round, AnAnswerBeforeTheEndIsScoredInTheRecordSentAtTheEnd) {
    room.localActor = 2;
    start();
    runTo(11);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    runTo(21);
    rpc("ReceiveGeneratedNumber", 1, text({kPool[4], true, 1}));
    runTo(32);
    rpc("ReceiveQuestionId", 1, selector(2));
    for (int i = 0; i < 1000 && !s.quiz->AnswerGiven(); ++i) app.step(0.02);
    ASSERT_TRUE(s.quiz->AnswerGiven());
    ASSERT_TRUE(stageEnds.empty());
    const int before = bus->progress;
    rpc("GameOver", 1, std::string());
    auto& total = ScoreCtrl::Instance()->TotalScore();
    const int atEnd = total.value();
    EXPECT_EQ(atEnd, 50);  // a right answer, no tap
    EXPECT_EQ(bus->progress, before + 1);
    EXPECT_EQ(s.quiz->userDetailsRef->totalScore, atEnd);  // what that progress carries
    runPastStageEnd(1, 3);
    EXPECT_EQ(total.value(), atEnd);
}

TEST_F(Round, AfterTheGameOverALateLocalDrawOrSelectorDoesNothing) {
    room.localActor = 2;
    start();
    runTo(8.5);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    runTo(15);  // waiting for the master's first number since 10.5
    rpc("GameOver", 1, std::string());
    runTo(40);  // the local draw would have rolled at 35.5
    EXPECT_EQ(s.game->curRanNumber, -1);
    EXPECT_EQ(s.ui->generatedNumber, "");
    EXPECT_EQ(s.ui->endBoardShownCount, 1);
    s.game->allowReceiveQuestionIdMsgs = true;
    rpc("ReceiveQuestionId", 1, selector(0));
    EXPECT_FALSE(s.quiz->IsQuestionShown());
    EXPECT_EQ(log->count("question selector dropped: the match is over"), 1u);
}

// The evaluation on a prepared ticket: a completed column blinks, earns 100, is logged and is
// flagged once; every evaluation publishes the progress once; the fourth column is the bingo,
// announced to everybody with the player's name.
TEST_F(Round, EvaluationOnAPreparedTicket) {
    app.callInto([&] {
        s.game->CreateRanNums();
        s.game->FindEmptyCells();
        s.ui->PutNumsInCells(s.game->ranNumbers, s.game->emptyCellsIndxs);
    });
    auto collectColumn = [&](std::size_t c) {
        for (const auto& cell : (*s.game->TicketColumns())[c].numCellsList) s.game->SetCellAsCollected(cell.num, true);
    };
    auto evaluate = [&] { app.callInto([&] { s.game->OnQuestionStageFinished_Delay(); }); };
    s.game->curNumOfNewRanNumGenerations = 5;
    collectColumn(2);
    const int before = s.score->TotalScore().value();
    evaluate();
    EXPECT_EQ(s.ui->blinkedColumns, std::vector<int>{2});
    EXPECT_EQ(s.score->TotalScore().value(), before + 100);
    EXPECT_EQ(log->count("COLUMN COLLECTED!!!"), 1u);
    EXPECT_EQ(bus->progress, 1);
    EXPECT_FALSE(s.game->isGameOver);
    EXPECT_EQ(room.named("ReceiveGeneratedNumber").size(), 1u);  // and draws on

    evaluate();  // nothing new: no second bonus for column 2
    EXPECT_EQ(s.ui->blinkedColumns, std::vector<int>{2});
    EXPECT_EQ(s.score->TotalScore().value(), before + 100);
    EXPECT_EQ(bus->progress, 2);

    collectColumn(0);
    collectColumn(1);
    evaluate();
    evaluate();
    collectColumn(3);
    room.sent.clear();
    evaluate();
    EXPECT_EQ(s.ui->blinkedColumns, (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(log->count("COLUMN COLLECTED!!!"), 4u);
    EXPECT_EQ(log->count("BINGO COLLECTED!!!"), 1u);
    EXPECT_EQ(s.score->TotalScore().value(), before + 4 * 100 + 400);
    EXPECT_EQ(bus->progress, 5);
    EXPECT_TRUE(s.game->isBingo);
    EXPECT_TRUE(s.game->isGameOver);
    ASSERT_EQ(room.sent.size(), 1u);
    EXPECT_EQ(room.sent[0].method, "GameOver");
    EXPECT_EQ(room.sent[0].target, All);
    EXPECT_TRUE(room.sent[0].flushed);
    EXPECT_EQ(std::get<std::string>(room.sent[0].arg), qb::json::writeIndented(GameOverMsg(true, "Ana")));
}

// A bingo of another player came before the master's evaluation: the master ends without a
// bingo of its own and announces the end with the empty text.
TEST_F(Round, TheMastersEvaluationAfterAnotherPlayersBingoSendsTheEmptyGameOver) {
    app.callInto([&] { s.game->FillCells(); });
    rpc("AddNumberToAllUsersCollectedList", 3,
        qb::json::writeIndented(CollectedNumsMsg("Cy", "Cy_u3", "cy@x", s.game->ranNumbers)));
    rpc("GameOver", 3, qb::json::writeIndented(GameOverMsg(true, "Cy")));
    ASSERT_TRUE(s.game->isGameOver);
    room.sent.clear();
    app.callInto([&] { s.game->OnQuestionStageFinished_Delay(); });
    ASSERT_EQ(room.sent.size(), 1u);
    EXPECT_EQ(room.sent[0].method, "GameOver");
    EXPECT_EQ(room.sent[0].target, All);
    EXPECT_TRUE(room.sent[0].flushed);
    EXPECT_EQ(std::get<std::string>(room.sent[0].arg), "");
}

}  // namespace
