// The match loop on one client, its room faked: who may send what, the pool and its request,
// the collected-numbers table, the round sync, the end, and a match played alone.
#include <gtest/gtest.h>

#include "MatchTestScene.h"
#include "match/MessageBus.h"
#include "platform/ui/Input.h"

namespace {

struct Sent {
    std::string method;
    MatchTarget target;
    MatchArg arg;
    std::optional<MatchPlayer> to;
};

class FakeRoom : public MatchNetwork {
public:
    std::vector<MatchPlayer> players{{1, "Ana_id3"}, {2, "Bo_u2"}, {3, "Cy_u3"}};
    int localActor = 1;
    int masterActor = 1;
    std::vector<Sent> sent;
    int flushes = 0;
    bool inRoom = true;
    bool leaveAtOnce = true;  // false: the service takes its time to confirm the leave

    bool IsMasterClient() const override { return localActor == masterActor; }
    std::vector<MatchPlayer> PlayerList() const override { return players; }
    std::optional<MatchPlayer> LocalPlayer() const override { return byActor(localActor); }
    std::optional<MatchPlayer> MasterClient() const override { return byActor(masterActor); }
    void Rpc(const std::string& m, MatchTarget t, const MatchArg& a, const std::optional<MatchPlayer>& to) override {
        sent.push_back({m, t, a, to});
    }
    void SendOutgoingCommands() override { ++flushes; }
    void LeaveRoom() override {
        ++leaves;
        if (leaveAtOnce) inRoom = false;
    }
    int leaves = 0;
    void LeaveLobby() override {}
    bool InRoom() const override { return inRoom; }

    std::optional<MatchPlayer> byActor(int a) const {
        for (const auto& p : players)
            if (p.actorNumber == a) return p;
        return std::nullopt;
    }
    MatchPlayer player(int a) const { return *byActor(a); }
    std::vector<Sent> named(const std::string& m) const {
        std::vector<Sent> out;
        for (const auto& s : sent)
            if (s.method == m) out.push_back(s);
        return out;
    }
};

struct Loop : ::testing::Test {
    Loop() : app(qb::AppOptions{.name = "loop", .seed = 5, .consoleLogLevel = "off"}) {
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

    FakeRoom room;
    qb::App app;
    matchtest::MatchScene s;
    qb::LogCapture* log = nullptr;
};

TEST_F(Loop, OnlyTheMastersPoolNumbersSelectorsAndSyncCount) {
    room.localActor = 2;  // this client is not the master (actor 1 is)
    s.game->allowReceiveQuestionIdMsgs = true;
    const std::string pool = GameMngr::PoolToJson({5, 6, 7});
    const std::string number = text({5, true});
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
    EXPECT_EQ(s.game->ranNumbers, (std::vector<int>{5, 6, 7}));
    rpc("ReceiveGeneratedNumber", 1, number);
    EXPECT_EQ(s.game->curRanNumber, 5);
    rpc("ReceiveSyncRoundsNumber", 1, 9);
    EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 9);
    rpc("ReceiveQuestionId", 1, selector);
    EXPECT_TRUE(s.quiz->IsQuestionShown());
}

TEST_F(Loop, BingoOnlyFromThePlayerItNamesCollectedNumbersOnlyFromTheirOwner) {
    room.localActor = 2;
    const std::string cyBingo = qb::json::writeIndented(GameOverMsg(true, "Cy"));
    rpc("GameOver", 2, cyBingo);  // Bo announces Cy's bingo
    rpc("GameOver", 1, cyBingo);  // even the master may not
    EXPECT_FALSE(s.game->isGameOver);
    EXPECT_EQ(log->count("it announces the bingo of Cy"), 2u);
    rpc("AddNumberToAllUsersCollectedList", 3, qb::json::writeIndented(CollectedNumsMsg("Bo", "Bo_u2", "bo@x", {1})));
    EXPECT_TRUE(s.game->collectedNumsUsersData.empty());
    EXPECT_EQ(log->count("it names the player Bo_u2"), 1u);

    rpc("GameOver", 3, cyBingo);
    EXPECT_TRUE(s.game->isGameOver);
    EXPECT_EQ(s.ui->bottomPopupBingoText, "Cy   BINGO");
    EXPECT_TRUE(s.ui->bottomPopupBingoShown);
}

TEST_F(Loop, ArgumentsOfTheWrongKindAndBadTextChangeNothing) {
    room.localActor = 2;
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
    // A pool that is no list counts as empty: nothing numbered, every number set aside.
    rpc("ReceiveGeneratedNumbersList", 1, std::string("{\"pool\": [1]}"));
    EXPECT_EQ(log->count("received rand nums list from the master-client is null or empty"), 1u);
    EXPECT_TRUE(s.ui->numBtnsList.empty());
    EXPECT_EQ(s.game->emptyCellsNumbers.size(), 28u);
}

TEST_F(Loop, PoolIsTakenOnceAndItsBuilderAnswersRequests) {
    s.globals->isGameStarted = true;
    app.run(8.1, 0.02);  // rules, then the set-up: the master builds and sends the pool
    ASSERT_TRUE(s.game->initRanNumsListCreator);
    auto pools = room.named("ReceiveGeneratedNumbersList");
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_EQ(pools[0].target, MatchTarget::All);
    const auto mine = s.game->ranNumbers;
    rpc("ReceiveGeneratedNumbersList", 1, std::get<std::string>(pools[0].arg));  // its own copy comes back
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson({1, 2}));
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
    s.globals->isGameStarted = true;
    app.run(9, 0.02);
    rpc("ReceiveGeneratedNumbersList", 1, GameMngr::PoolToJson({3, 4, 5}));
    app.run(3, 0.02);
    EXPECT_TRUE(room.named("CallMsgAfterTimeout_ReceiveGeneratedNumbersList").empty());
    EXPECT_TRUE(room.named("ReceiveGeneratedNumbersList").empty());  // not the builder: sends none
}

TEST_F(Loop, ANumberIsTakenOnlyWhileTheClientWaitsForOne) {
    room.localActor = 2;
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

TEST_F(Loop, RequestsAreAnsweredFromWhatTheClientHolds) {
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumber", 2, room.player(2));
    rpc("CallMsgAfterTimeout_ReceiveQuestionId", 2, room.player(2));
    EXPECT_TRUE(room.sent.empty());
    s.game->ranGeneratedNumberMsgCached = GeneratedRandNumMsg(12, false);
    s.game->questSelectedDetailsCached = std::make_shared<QuestionRecvFormat>();
    const int flushes = room.flushes;
    rpc("CallMsgAfterTimeout_ReceiveGeneratedNumber", 2, room.player(2));
    EXPECT_EQ(room.flushes, flushes);  // the number answer is not flushed
    rpc("CallMsgAfterTimeout_ReceiveQuestionId", 2, room.player(2));
    EXPECT_EQ(room.flushes, flushes + 1);
    ASSERT_EQ(room.sent.size(), 2u);
    EXPECT_EQ(room.sent[0].method, "ReceiveGeneratedNumber");
    EXPECT_EQ(std::get<std::string>(room.sent[0].arg), text({12, false}));
    EXPECT_EQ(room.sent[1].to, room.player(2));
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
    rpc("AddNumberToAllUsersCollectedList", 3, msg("Bo", "Cy_u3", "bo@x", {4, 5, 6}));  // Bo's name and e-mail
    ASSERT_EQ(s.game->collectedNumsUsersData.size(), 3u);
    EXPECT_EQ(s.game->collectedNumsUsersData[1].userInternalName, "Cy_u3");
    EXPECT_EQ(s.game->collectedNumsUsersData[1].collectedNumbers, (std::vector<int>{4, 5, 6}));

    // Cy leaves: its entry goes at the next message, and what the others hold counts from then.
    room.players.pop_back();
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", "ana@x", {4, 5, 6}));
    EXPECT_EQ(s.game->collectedNumsUsersData.size(), 1u);
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, std::vector<int>{4});
    rpc("AddNumberToAllUsersCollectedList", 1, msg("Ana", "Ana_id3", "ana@x", {4, 5, 6}));
    EXPECT_EQ(s.game->collectedNumbersByAllUsers, (std::vector<int>{4, 5, 6}));
}

TEST_F(Loop, RoundSyncAndTheEnd) {
    room.localActor = 2;
    s.ui->numbersGenerationsText = "untouched";
    rpc("ReceiveSyncRoundsNumber", 1, 0);
    EXPECT_EQ(s.ui->numbersGenerationsText, "untouched");
    rpc("ReceiveSyncRoundsNumber", 1, 30);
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
    auto& keys = app.ext<qb::Input>();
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
