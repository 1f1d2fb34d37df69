// The match loop on one client, its room faked: who may send what, the values the master's
// messages may carry, the pool and its requests, answers to the sender of a request, the
// collected-numbers table and bingo claims, the round sync, the end, and a match played alone.
#include <gtest/gtest.h>

#include "FakeRoom.h"
#include "MatchTestScene.h"
#include "match/MessageBus.h"
#include "platform/json/Json.h"
#include "platform/ui/Input.h"

namespace {

using matchtest::FakeRoom;

// A pool as the master sends it: 20 distinct numbers of 1 to 28, shuffled.
const std::vector<int> kPool{3, 17, 8, 25, 1, 12, 20, 6, 28, 14, 9, 22, 5, 19, 11, 27, 2, 16, 24, 10};

struct Loop : ::testing::Test {
    Loop() : app(qb::AppOptions{.name = "loop", .seed = 5, .consoleLogLevel = "off"}) {
        room.clock = &app;
        MatchNetwork::Set(app, &room);
        s = matchtest::BuildMatchScene(app, {.userName = "Ana", .viewId = 0});
        log = &app.captureLog();
        app.step(0.02);
    }
    ~Loop() override { MatchNetwork::Set(app, nullptr); }
    void rpc(const std::string& method, int from, MatchArg arg) {
        qb::App::Scope scope(app);
        s.game->OnRpc(method, room.player(from), arg);
    }
    static std::string text(const GeneratedRandNumMsg& m) { return qb::json::writeIndented(m); }
    // Sets the start flag; the loop takes it in the next frame, which is time 0 of `runTo`.
    void start() {
        s.globals->isGameStarted = true;
        t0 = app.time() + 0.02;
    }
    void runTo(double t) {
        while (app.time() - t0 < t - 1e-6) app.step(0.02);
    }
    // Through the rules and the set-up (8 s), before the first draw start.
    void throughSetUp() {
        start();
        runTo(8.1);
    }

    FakeRoom room;
    qb::App app;
    matchtest::MatchScene s;
    qb::LogCapture* log = nullptr;
    double t0 = 0;
};

TEST_F(Loop, OnlyTheMastersPoolNumbersSelectorsAndSyncCount) {
    room.localActor = 2;  // this client is not the master (actor 1 is)
    throughSetUp();
    s.game->allowReceiveQuestionIdMsgs = true;
    const std::string pool = GameMngr::PoolToJson(kPool);
    const std::string number = text({kPool[0], true});
    const std::string selector = "{\"questID\": 0, \"categoryID\": 1, \"categoryCode\": 2}";

    rpc("ReceiveGeneratedNumbersList", 3, pool);
    rpc("ReceiveGeneratedNumber", 3, number);
    rpc("ReceiveQuestionId", 3, selector);
    rpc("ReceiveSyncRoundsNumber", 3, 9);
    rpc("GameOver", 3, std::string());
    EXPECT_FALSE(s.game->generatedNumbersListReceived);
    EXPECT_FALSE(s.game->ranGeneratedNumberMsgCached);
    EXPECT_FALSE(s.quiz->IsQuestionShown());
    EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 0);
    EXPECT_FALSE(s.game->isGameOver);
    EXPECT_EQ(log->count("only the master client sends it"), 5u);

    rpc("ReceiveGeneratedNumbersList", 1, pool);
    EXPECT_EQ(s.game->ranNumbers, kPool);
    rpc("ReceiveGeneratedNumber", 1, number);
    EXPECT_EQ(s.game->curRanNumber, kPool[0]);
    rpc("ReceiveSyncRoundsNumber", 1, 9);
    EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 9);
    rpc("ReceiveQuestionId", 1, selector);
    EXPECT_TRUE(s.quiz->IsQuestionShown());
}

// What the master sends is refused unless it can belong to this match: the pool exactly 20
// distinct numbers of 1 to 28, a drawn number of 1 to 28, a round of 0 to the limit.
TEST_F(Loop, ValuesFromTheMasterOutsideTheMatchAreRefused) {
    room.localActor = 2;
    throughSetUp();
    auto with = [](std::vector<int> pool, std::size_t at, int value) {
        pool[at] = value;
        return GameMngr::PoolToJson(pool);
    };
    std::vector<int> longer = kPool;
    longer.push_back(4);
    const struct {
        const char* name;
        const char* method;
        MatchArg arg;
        const char* logged;
    } cases[] = {
        {"pool of 19", "ReceiveGeneratedNumbersList", GameMngr::PoolToJson({kPool.begin(), kPool.end() - 1}),
         "it holds 19 numbers, not 20"},
        {"pool of 21", "ReceiveGeneratedNumbersList", GameMngr::PoolToJson(longer), "it holds 21 numbers, not 20"},
        {"a number twice", "ReceiveGeneratedNumbersList", with(kPool, 5, kPool[0]), "the number 3 is in it twice"},
        {"a number 0", "ReceiveGeneratedNumbersList", with(kPool, 7, 0), "the number 0 is outside 1 to 28"},
        {"a number 29", "ReceiveGeneratedNumbersList", with(kPool, 7, 29), "the number 29 is outside 1 to 28"},
        {"empty pool", "ReceiveGeneratedNumbersList", GameMngr::PoolToJson({}),
         "received rand nums list from the master-client is null or empty"},
        {"drawn 0", "ReceiveGeneratedNumber", text({0, false}), "the number 0 is outside 1 to 28"},
        {"drawn 29", "ReceiveGeneratedNumber", text({29, true}), "the number 29 is outside 1 to 28"},
        {"drawn -3", "ReceiveGeneratedNumber", text({-3, false}), "the number -3 is outside 1 to 28"},
        {"round -1", "ReceiveSyncRoundsNumber", -1, "the round -1 is outside 0 to 28"},
        {"round 29", "ReceiveSyncRoundsNumber", 29, "the round 29 is outside 0 to 28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        rpc(c.method, 1, c.arg);
        EXPECT_EQ(log->count(c.logged), 1u);
        EXPECT_FALSE(s.game->generatedNumbersListReceived);
        EXPECT_TRUE(s.ui->numBtnsList.empty());
        EXPECT_FALSE(s.game->ranGeneratedNumberMsgCached);
        EXPECT_EQ(s.game->curRanNumber, -1);
        EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 0);
    }
    // The edges are taken.
    rpc("ReceiveSyncRoundsNumber", 1, 28);
    EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 28);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    EXPECT_TRUE(s.game->generatedNumbersListReceived);
    EXPECT_EQ(s.ui->numBtnsList.size(), 20u);
    rpc("ReceiveGeneratedNumber", 1, text({28, true}));
    EXPECT_EQ(s.game->curRanNumber, 28);
}

TEST_F(Loop, BingoOnlyFromThePlayerItNamesWithTheNumbersOfAFullTicket) {
    room.localActor = 2;
    throughSetUp();
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    const std::string cyBingo = qb::json::writeIndented(GameOverMsg(true, "Cy"));
    auto cyCollected = [&](std::vector<int> nums) {
        rpc("AddNumberToAllUsersCollectedList", 3, qb::json::writeIndented(CollectedNumsMsg("Cy", "Cy_u3", "cy@x", nums)));
    };
    rpc("GameOver", 2, cyBingo);  // Bo announces Cy's bingo
    rpc("GameOver", 1, cyBingo);  // even the master may not
    EXPECT_EQ(log->count("it announces the bingo of Cy"), 2u);
    rpc("AddNumberToAllUsersCollectedList", 3, qb::json::writeIndented(CollectedNumsMsg("Bo", "Bo_u2", "bo@x", {1})));
    EXPECT_TRUE(s.game->collectedNumsUsersData.empty());
    EXPECT_EQ(log->count("it names the player Bo_u2"), 1u);

    // Cy's own claim, before Cy has said what it collected, and with one pool number missing.
    rpc("GameOver", 3, cyBingo);
    cyCollected({kPool.begin(), kPool.end() - 1});
    rpc("GameOver", 3, cyBingo);
    EXPECT_EQ(log->count("GameOver from Cy_u3 ignored: the numbers it collected make no full ticket"), 2u);
    EXPECT_FALSE(s.game->isGameOver);
    EXPECT_FALSE(s.ui->bottomPopupBingoShown);

    cyCollected(kPool);
    rpc("GameOver", 3, cyBingo);
    EXPECT_TRUE(s.game->isGameOver);
    EXPECT_EQ(s.ui->bottomPopupBingoText, "Cy   BINGO");
    EXPECT_TRUE(s.ui->bottomPopupBingoShown);
}

TEST_F(Loop, ArgumentsOfTheWrongKindAndBadTextChangeNothing) {
    room.localActor = 2;
    throughSetUp();
    log->clear();
    const struct {
        const char* method;
        MatchArg arg;
    } cases[] = {
        {"ReceiveGeneratedNumbersList", 3},
        {"ReceiveGeneratedNumber", std::string("{\"ranNum\": \"x\"}")},
        {"ReceiveGeneratedNumber", std::string("not json")},
        {"ReceiveQuestionId", std::string("[1,2]")},
        {"ReceiveQuestionId", std::monostate{}},
        {"ReceiveSyncRoundsNumber", std::string("4")},
        {"AddNumberToAllUsersCollectedList", std::string("{\"collectedNumbers\": 3}")},
        {"CallMsgAfterTimeout_ReceiveGeneratedNumber", std::string("Bo")},
        {"NoSuchProcedure", std::string()},
    };
    for (const auto& c : cases) EXPECT_NO_THROW(rpc(c.method, 1, c.arg)) << c.method;
    EXPECT_FALSE(s.game->ranGeneratedNumberMsgCached);
    EXPECT_FALSE(s.quiz->IsQuestionShown());
    EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 0);
    EXPECT_TRUE(s.game->collectedNumsUsersData.empty());
    EXPECT_EQ(log->count("Can't parse GeneratedRandNumMsg in ReceiveGeneratedNumber()"), 2u);
    EXPECT_EQ(log->countAtLeast(spdlog::level::err), 8u);  // an absent selector is ignored quietly
    // A pool that is no list is refused like an empty one: nothing numbered, nothing taken.
    rpc("ReceiveGeneratedNumbersList", 1, std::string("{\"pool\": [1]}"));
    EXPECT_EQ(log->count("received rand nums list from the master-client is null or empty"), 1u);
    EXPECT_TRUE(s.ui->numBtnsList.empty());
    EXPECT_FALSE(s.game->generatedNumbersListReceived);
}

TEST_F(Loop, PoolIsTakenOnceAndItsBuilderAnswersRequests) {
    start();
    runTo(8.1);  // rules, then the set-up: the master builds and sends the pool
    ASSERT_TRUE(s.game->initRanNumsListCreator);
    auto pools = room.named("ReceiveGeneratedNumbersList");
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_EQ(pools[0].target, MatchTarget::All);
    const auto mine = s.game->ranNumbers;
    rpc("ReceiveGeneratedNumbersList", 1, std::get<std::string>(pools[0].arg));  // its own copy comes back
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    EXPECT_EQ(s.game->ranNumbers, mine);

    // The builder answers a pool request at once, even before its first draw.
    ASSERT_FALSE(s.game->ranGeneratedNumberMsgCached);
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", 3, room.player(3));
    pools = room.named("ReceiveGeneratedNumbersList");
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[1].target, MatchTarget::Player);
    EXPECT_EQ(pools[1].to, room.player(3));
    EXPECT_EQ(std::get<std::string>(pools[1].arg), GameMngr::PoolToJson(mine));
}

TEST_F(Loop, AClientWhosePoolArrivesInTimeAsksForNothing) {
    room.localActor = 2;
    start();
    runTo(9);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    runTo(20);
    EXPECT_TRUE(room.named("CallMsgAfterTimeout_ReceiveGeneratedNumbersList").empty());
    EXPECT_TRUE(room.named("ReceiveGeneratedNumbersList").empty());  // not the builder: sends none
}

// A lost pool, a lost answer or a master that hands over before answering: the client asks
// every 2 s, through its first rolls, until a pool comes, and stops after the last request.
TEST_F(Loop, APoolIsAskedForUntilOneArrives) {
    room.localActor = 2;
    start();
    runTo(10.6);
    rpc("ReceiveGeneratedNumber", 1, text({kPool[0], true}));  // a roll cancels every loop routine
    runTo(8 + GameMngr::kPoolRequestInterval * GameMngr::kPoolRequests + 5);
    const auto asked = room.named("CallMsgAfterTimeout_ReceiveGeneratedNumbersList");
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(GameMngr::kPoolRequests));
    for (std::size_t k = 0; k < asked.size(); ++k) {
        EXPECT_NEAR(asked[k].at - t0, 8 + 2.0 * static_cast<double>(k + 1), 0.021) << k;
        EXPECT_EQ(asked[k].target, MatchTarget::All);
        EXPECT_TRUE(asked[k].flushed);
        EXPECT_EQ(std::get<MatchPlayer>(asked[k].arg), room.player(2));
    }
    EXPECT_EQ(log->count("no number pool came after 15 requests"), 1u);
}

TEST_F(Loop, AskingStopsWithThePoolAndANewMasterAnswersFromThePoolItTook) {
    room.localActor = 2;
    start();
    runTo(13);  // asked at 10 and 12
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson(kPool));
    runTo(30);
    EXPECT_EQ(room.named("CallMsgAfterTimeout_ReceiveGeneratedNumbersList").size(), 2u);

    // Bo asks itself (the request goes to everybody): no answer. Not master yet: no answer.
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", 2, room.player(2));
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", 3, room.player(3));
    EXPECT_TRUE(room.named("ReceiveGeneratedNumbersList").empty());
    room.masterActor = 2;  // the builder left before answering Cy
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", 3, room.player(3));
    const auto answers = room.named("ReceiveGeneratedNumbersList");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].target, MatchTarget::Player);
    EXPECT_EQ(answers[0].to, room.player(3));
    EXPECT_TRUE(answers[0].flushed);
    EXPECT_EQ(std::get<std::string>(answers[0].arg), GameMngr::PoolToJson(kPool));
}

TEST_F(Loop, ANumberIsTakenOnlyWhileTheClientWaitsForOne) {
    room.localActor = 2;
    throughSetUp();
    s.game->allowReceiveGeneratedNum = false;  // between a pool number's roll and the stage's end
    rpc("ReceiveGeneratedNumber", 1, text({9, true}));
    EXPECT_NE(s.game->curRanNumber, 9);
    s.game->allowReceiveGeneratedNum = true;
    rpc("ReceiveGeneratedNumber", 1, text({9, true}));
    EXPECT_EQ(s.game->curRanNumber, 9);
    EXPECT_FALSE(s.game->allowReceiveGeneratedNum);  // a pool number closes the door until the stage ends
    rpc("ReceiveGeneratedNumber", 1, text({10, false}));
    EXPECT_EQ(s.game->curRanNumber, 9);
}

// The three requests name the asking player; the answer goes to the player the service stamped
// as the sender, and a request that names somebody else is dropped.
TEST_F(Loop, RequestsAreAnsweredToTheirSenderFromWhatTheClientHolds) {
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumber", 2, room.player(2));
    rpc("CallMsgAfterTimeout_ReceiveQuestionId", 2, room.player(2));
    EXPECT_TRUE(room.sent.empty());
    app.callInto([&] { s.game->StartRotateRobotHead(GeneratedRandNumMsg(12, false)); });  // the draw it rolled
    s.game->questSelectedDetailsCached = std::make_shared<QuestionRecvFormat>();
    s.game->initRanNumsListCreator = true;
    s.game->ranNumbers = kPool;

    for (const char* method : {"CallMsgAfterTimeout_ReceiveGeneratedNumbersList", "CallMsgAfterTimeout_ReceiveGeneratedNumber",
                               "CallMsgAfterTimeout_ReceiveQuestionId"})
        rpc(method, 3, room.player(2));  // Cy asks on Bo's behalf
    EXPECT_TRUE(room.sent.empty());
    EXPECT_EQ(log->count("from Cy_u3 (player 3) ignored: it asks for player Bo_u2 (player 2)"), 3u);

    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumber", 2, room.player(2));
    rpc("CallMsgAfterTimeout_ReceiveQuestionId", 2, room.player(2));
    ASSERT_EQ(room.sent.size(), 2u);
    EXPECT_EQ(room.sent[0].method, "ReceiveGeneratedNumber");
    EXPECT_EQ(std::get<std::string>(room.sent[0].arg), text({12, false}));
    EXPECT_FALSE(room.sent[0].flushed);  // the number answer is not flushed
    EXPECT_EQ(room.sent[1].method, "ReceiveQuestionId");
    EXPECT_TRUE(room.sent[1].flushed);
    for (const auto& sent : room.sent) {
        EXPECT_EQ(sent.target, MatchTarget::Player);
        EXPECT_EQ(sent.to, room.player(2));
    }
}

TEST_F(Loop, CollectedNumbersTable) {
    auto msg = [](const char* name, const char* nick, const char* email, std::vector<int> nums) {
        return MatchArg(qb::json::writeIndented(CollectedNumsMsg(name, nick, email, std::move(nums))));
    };
    s.game->ranNumbers = {4, 5, 6};
    s.game->curNumOfNewRanNumGenerations = 1;
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", "ana@x", {4, 5}));
    rpc("AddNumberToAllUsersCollectedList", 2, msg("Bo", "Bo_u2", "bo@x", {4, 5}));
    EXPECT_TRUE(s.game->collectedNumbersByAllUsers.empty());  // only from the second round on
    s.game->curNumOfNewRanNumGenerations = 2;
    rpc("AddNumberToAllUsersCollectedList", 3, msg("Bo", "Cy_u3", "bo@y", {4}));  // same name, other e-mail
    ASSERT_EQ(s.game->collectedNumsUsersData.size(), 3u);
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, std::vector<int>{4});
    rpc("AddNumberToAllUsersCollectedList", 2, msg("Bo", "Bo_u2", "bo@x", {4, 5, 6}));  // Bo again: its entry
    ASSERT_EQ(s.game->collectedNumsUsersData.size(), 3u);
    EXPECT_EQ(s.game->collectedNumsUsersData[1].collectedNumbers, (std::vector<int>{4, 5, 6}));
    // Cy names Bo's name and e-mail: an entry of Cy's own, Bo's stays Bo's.
    rpc("AddNumberToAllUsersCollectedList", 3, msg("Bo", "Cy_u3", "bo@x", {}));
    ASSERT_EQ(s.game->collectedNumsUsersData.size(), 4u);
    EXPECT_EQ(s.game->collectedNumsUsersData[1].userInternalName, "Bo_u2");
    EXPECT_EQ(s.game->collectedNumsUsersData[1].collectedNumbers, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(s.game->collectedNumsUsersData[3].userInternalName, "Cy_u3");

    // Cy leaves: its entries go at the next messages, and what the others hold counts from then.
    room.players.pop_back();
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", "ana@x", {4, 5, 6}));
    EXPECT_EQ(s.game->collectedNumsUsersData.size(), 2u);
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, std::vector<int>{4});
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", "ana@x", {4, 5, 6}));
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, (std::vector<int>{4, 5, 6}));
}

// What every player holds follows each entry's latest list: a number an entry no longer lists
// stops counting for it, a number listed twice counts once, and an entry whose player left goes
// even when somebody else took the place in the same moment.
TEST_F(Loop, CollectedNumbersFollowChangedListsAndTheRoom) {
    auto msg = [](const char* name, const char* nick, std::vector<int> nums) {
        return MatchArg(qb::json::writeIndented(CollectedNumsMsg(name, nick, std::string(name) + "@x", std::move(nums))));
    };
    s.game->ranNumbers = {4, 5, 6, 7};
    s.game->curNumOfNewRanNumGenerations = 1;
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", {7, 6}));
    rpc("AddNumberToAllUsersCollectedList", 2, msg("Bo", "Bo_u2", {5, 6, 6}));
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", {5}));  // 7 and 6 dropped
    s.game->curNumOfNewRanNumGenerations = 2;
    rpc("AddNumberToAllUsersCollectedList", 3, msg("Cy", "Cy_u3", {5, 5, 6, 7}));
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, std::vector<int>{5});
    rpc("AddNumberToAllUsersCollectedList", 2, msg("Bo", "Bo_u2", {6, 7}));
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", {6, 7}));
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, (std::vector<int>{5, 6, 7}));

    // Cy leaves and Dee comes in its place: the room has as many players as before.
    s.game->collectedNumbersByAllUsers.clear();
    room.players.back() = {4, "Dee_u4"};
    rpc("AddNumberToAllUsersCollectedList", 4, msg("Dee", "Dee_u4", {4, 6}));
    ASSERT_EQ(s.game->collectedNumsUsersData.size(), 3u);
    EXPECT_EQ(s.game->collectedNumsUsersData[2].userInternalName, "Dee_u4");
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, std::vector<int>{6}) << "Cy's 6 still counted at its leave";
    rpc("AddNumberToAllUsersCollectedList", 2, msg("Bo", "Bo_u2", {4, 6}));
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", {4, 6}));
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, (std::vector<int>{6, 4}));
    EXPECT_EQ(s.game->collectedNumsUsersData.size(), 3u);
}

TEST_F(Loop, RoundSyncAndTheEnd) {
    room.localActor = 2;
    s.ui->numbersGenerationsText = "untouched";
    rpc("ReceiveSyncRoundsNumber", 1, 0);
    EXPECT_EQ(s.ui->numbersGenerationsText, "untouched");
    rpc("ReceiveSyncRoundsNumber", 1, 28);
    EXPECT_EQ(s.ui->numbersGenerationsText, "28/28");

    rpc("GameOver", 1, std::string());
    EXPECT_TRUE(s.game->isGameOver);
    EXPECT_FALSE(s.ui->bottomPopupBingoShown);
    EXPECT_FALSE(s.ui->bingoAnimationShown);
    app.run(4.6, 0.02);
    EXPECT_TRUE(s.ui->endSessionShown);
    EXPECT_EQ(s.ui->endBoardShownCount, 1);
    EXPECT_EQ(log->count("POSTREPORTDATA"), 0u);  // not the master

    room.masterActor = 2;  // the role came here: the next end posts the report, once
    rpc("GameOver", 2, std::string());
    rpc("GameOver", 2, std::string());
    app.run(5, 0.02);
    EXPECT_EQ(s.ui->endBoardShownCount, 3);
    EXPECT_EQ(log->count("POSTREPORTDATA"), 1u);
    EXPECT_TRUE(s.quiz->gameEndTime.has_value());
    // Nothing draws or asks any more.
    rpc("ReceiveGeneratedNumber", 2, text({3, true}));
    EXPECT_NE(s.game->curRanNumber, 3);
}

TEST(LoopLeave, EscapeTwiceWhileTheServiceLeavesStartsOneLeaveThenTheSceneLoadsAgain) {
    FakeRoom room;
    room.leaveAtOnce = false;
    qb::App app(qb::AppOptions{.name = "leave", .consoleLogLevel = "off"});
    MatchNetwork::Set(app, &room);
    int builds = 0;
    matchtest::AddMatchScene(app, {.viewId = 0}, [&](const matchtest::MatchScene&) { ++builds; });
    auto& log = app.captureLog();
    auto& keys = app.service<qb::Input>();
    app.step(0.02);
    keys.tapKey(qb::Key::Escape);
    app.step(0.02);
    keys.tapKey(qb::Key::Escape);
    app.step(0.02);
    app.step(0.02);
    EXPECT_EQ(room.leaves, 1);
    EXPECT_EQ(log.count("---------------------------------- Leaving Room ----------------------------------"), 1u);
    EXPECT_EQ(builds, 1);  // still waiting for the service
    EXPECT_FALSE(VoiceSessionManager::Instance() == nullptr);
    {
        qb::App::Scope scope(app);
        EXPECT_FALSE(VoiceSessionManager::Instance()->HasClient());
    }
    room.inRoom = false;
    app.step(0.02);
    app.step(0.02);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(log.count("---------------------------------- Loading Registration Scene ----------------------------------"), 1u);
    EXPECT_EQ(matchtest::CurrentScene(app).ui->quitOnce, true);  // a fresh screen
    EXPECT_FALSE(app.quitRequested());
    MatchNetwork::Set(app, nullptr);
}

TEST(LoopLeave, TheEndBoardsQuitButtonEndsTheApp) {
    FakeRoom room;
    qb::App app(qb::AppOptions{.name = "quit", .consoleLogLevel = "off"});
    MatchNetwork::Set(app, &room);
    auto s = matchtest::BuildMatchScene(app, {.viewId = 0});
    auto& log = app.captureLog();
    app.step(0.02);
    app.callInto([&] {
        s.ui->QuitGameBtn();
        s.ui->GoBackToRegistration();  // after the quit button: nothing more
    });
    app.step(0.02);
    EXPECT_EQ(room.leaves, 1);
    EXPECT_EQ(log.count("---------------------------------- Quiting Application ----------------------------------"), 1u);
    EXPECT_TRUE(app.quitRequested());
    MatchNetwork::Set(app, nullptr);
}

// A whole match on one App without a room: the client is its own master.
struct Alone : ::testing::Test {
    explicit Alone(int categories = 4) : app(qb::AppOptions{.name = "alone", .seed = 3, .consoleLogLevel = "off"}) {
        s = matchtest::BuildMatchScene(app, {.viewId = 0, .roundLimit = 6, .categories = categories, .questionTime = 5});
        player = &app.createObject("player").add<matchtest::ScriptedPlayer>();
        player->answerDelay = 1;
        log = &app.captureLog();
        s.globals->isGameStarted = true;
    }
    qb::App app;
    matchtest::MatchScene s;
    matchtest::ScriptedPlayer* player = nullptr;
    qb::LogCapture* log = nullptr;
};

TEST_F(Alone, PlaysToTheRoundLimit) {
    app.run(600, 0.02);
    EXPECT_TRUE(s.game->isGameOver);
    EXPECT_GE(s.game->curNumOfNewRanNumGenerations, 6);
    EXPECT_TRUE(s.ui->endSessionShown);
    EXPECT_EQ(log->count("POSTREPORTDATA"), 1u);
    EXPECT_EQ(s.quiz->numOfAskedQuestions, player->questionsSeen);
    EXPECT_GT(s.score->TotalScore().value(), 0);
    EXPECT_EQ(s.quiz->userDetailsRef->totalScore, s.score->TotalScore().value());
}

struct AloneWithoutCategories : Alone {
    AloneWithoutCategories() : Alone(0) {}
};

TEST_F(AloneWithoutCategories, RoundsGoOnWithoutQuestionsAndTheMatchEnds) {
    app.run(600, 0.02);
    EXPECT_EQ(player->questionsSeen, 0);
    EXPECT_GT(log->count("no question categories are loaded"), 0u);
    EXPECT_TRUE(s.game->isGameOver);
    EXPECT_TRUE(s.ui->endSessionShown);
}

}  // namespace
