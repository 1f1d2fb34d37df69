// The soak's checker: a sound match passes, and each rule it keeps catches the one fault that
// breaks it.
#include <gtest/gtest.h>

#include <functional>

#include "app/SoakChecker.h"
#include "content/ReportRecords.h"
#include "platform/json/Json.h"

namespace qb {
namespace {

// Two players, Ana the master; 3 rounds drawn 5, 9, 12; Ana collected 5 and 12 with right
// answers, Bo collected 9.
std::vector<SoakPeerView> soundMatch() {
    SoakPeerView ana, bo;
    ana.name = "Ana";
    ana.master = true;
    ana.postCount = 1;
    bo.name = "Bo";
    for (auto* p : {&ana, &bo}) {
        p->ended = true;
        p->draws = {5, 9, 12};
        p->board = {{"Ana", 180}, {"Bo", 90}};
    }
    ana.made = {{10, 5}, {20, 9}, {30, 12}};
    ana.questions = {{1, 5, true}, {2, 9, false}, {3, 12, true}};
    ana.collected = {5, 12};
    ana.asked = 3;
    ana.right = 2;
    ana.score = 180;
    bo.questions = {{1, 5, false}, {2, 9, true}, {3, 12, false}};
    bo.collected = {9};
    bo.asked = 3;
    bo.right = 1;
    bo.score = 90;
    return {ana, bo};
}

std::string reportOf(const std::vector<SoakPeerView>& peers) {
    GeneralStatReport r;
    r.numOfUsers = static_cast<int>(peers.size());
    for (const auto& p : peers) {
        UserStatReport u;
        u.userName = p.name;
        u.numOfAskedQuestions = p.asked;
        u.numOfCorrectAnswers = p.right;
        r.users.push_back(u);
    }
    return json::writeCompact(r);
}

TEST(SoakChecker, ASoundMatchPassesAndAPeerThatLeftIsNotWaitedFor) {
    auto peers = soundMatch();
    EXPECT_EQ(CheckSoakedMatch(peers, {reportOf(peers)}), std::vector<std::string>{});
    peers[1].inRoom = false;
    peers[1].ended = false;
    peers[1].draws = {5};
    EXPECT_EQ(CheckSoakedMatch(peers, {reportOf({peers[0]})}), std::vector<std::string>{});

    // The role moved to Bo after the first draw (Ana went to the background): his draws are the
    // history too, and his the report.
    peers = soundMatch();
    peers[0].made = {{10, 5}};
    peers[1].made = {{20, 9}, {30, 12}};
    peers[0].master = false;
    peers[0].postCount = 0;
    peers[1].master = true;
    peers[1].postCount = 1;
    EXPECT_EQ(CheckSoakedMatch(peers, {reportOf(peers)}), std::vector<std::string>{});

    // A new master's round sync set Bo's counter back: two of his questions came up at round 2,
    // and his cell 9 is from the second.
    peers = soundMatch();
    peers[1].questions = {{1, 5, false}, {2, 7, false}, {2, 9, true}, {3, 12, false}};
    EXPECT_EQ(CheckSoakedMatch(peers, {reportOf(peers)}), std::vector<std::string>{});

    // Bo drew 33 himself when no number came in time, and later 5, a number the master had
    // drawn before: his own draws are no master's.
    peers = soundMatch();
    peers[1].draws = {5, 33, 9, 5, 12};
    peers[1].drawnItself = {false, true, false, true, false};
    EXPECT_EQ(CheckSoakedMatch(peers, {reportOf(peers)}), std::vector<std::string>{});

    // Ana, the master, left after the first draw and is back at her start screens; Bo, master
    // since, drew the rest and sent the report. Only Bo is held to the rules of the room.
    peers = soundMatch();
    peers[0] = SoakPeerView{};
    peers[0].name = "Ana";
    peers[0].inRoom = false;
    peers[0].left = true;
    peers[0].backAtStart = true;
    peers[0].draws = {5};
    peers[0].made = {{10, 5}};
    peers[1].made = {{20, 9}, {30, 12}};
    peers[1].master = true;
    peers[1].postCount = 1;
    EXPECT_EQ(CheckSoakedMatch(peers, {reportOf({peers[1]})}), std::vector<std::string>{});
}

TEST(SoakChecker, EachBrokenRuleIsNamed) {
    struct Case {
        const char* fault;
        std::function<void(std::vector<SoakPeerView>&, std::vector<std::string>&)> apply;
        const char* expected;  // part of the one line the checker writes
    };
    const Case cases[] = {
        {"a peer waits for ever", [](auto& p, auto&) { p[1].ended = false; }, "Bo never showed the end board"},
        {"a routine left running", [](auto& p, auto&) { p[1].routinesLeft["QuizMngr on MainGameManagers"] = 2; },
         "Bo still runs 2 routines of QuizMngr on MainGameManagers"},
        {"a leaver stuck on its way out",
         [](auto& p, auto&) {
             p[1].inRoom = false;
             p[1].left = true;
         },
         "Bo left the room but never got back to its start screens"},
        {"the report twice", [](auto&, auto& r) { r.push_back(r.front()); }, "stored 2 reports"},
        {"the master posts twice", [](auto& p, auto&) { p[0].postCount = 2; }, "the master Ana posted 2 reports"},
        {"a report from a non-master", [](auto& p, auto&) { p[1].postCount = 1; }, "Bo posted a report but is not the master"},
        {"no master", [](auto& p, auto&) { p[0].master = false; }, "no peer in the room is master"},
        {"report counts off", [](auto& p, auto&) { p[1].right = 0; p[1].collected = {}; p[1].score = 0; }, "the report gives Bo 1 right of 3"},
        {"a cell on a wrong answer", [](auto& p, auto&) { p[0].collected = {5, 9, 12}; }, "Ana collected 9 without a right answer to its question"},
        {"a cell never drawn", [](auto& p, auto&) { p[1].collected = {9, 40}; }, "Bo collected 40, which was never drawn"},
        {"a question of another category", [](auto& p, auto&) { p[0].questions[2].fits = false; },
         "Ana collected 12 by a question of another category in round 3"},
        {"a score the rounds do not allow", [](auto& p, auto&) { p[1].score = 91; p[1].board = p[0].board; }, "Bo scored 91"},
        {"a bingo without a full ticket", [](auto& p, auto&) { p[0].bingo = true; }, "Ana has a bingo with 2 cells"},
        {"a forged draw taken", [](auto& p, auto&) { p[1].draws = {5, 9, 77, 12}; }, "Bo saw draws that no master made"},
        {"draws out of order", [](auto& p, auto&) { p[1].draws = {9, 5, 12}; }, "Bo saw draws that no master made, or in another order"},
        {"an own draw seen twice", [](auto& p, auto&) { p[1].draws = {5, 33, 9, 33, 12}; p[1].drawnItself = {false, true, false, false, false}; },
         "Bo saw draws that no master made"},
        {"questions past the round limit", [](auto& p, auto&) { p[0].questions.push_back({28, 3}); p[0].questions.push_back({30, 4}); },
         "Ana was asked 2 questions at or past the round limit of 28"},
        {"boards apart", [](auto& p, auto&) { p[1].board = {{"Bo", 90}, {"Ana", 180}}; }, "Bo's end board differs from Ana's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        auto peers = soundMatch();
        std::vector<std::string> reports{reportOf(peers)};
        c.apply(peers, reports);
        const auto bad = CheckSoakedMatch(peers, reports);
        ASSERT_FALSE(bad.empty());
        bool found = false;
        for (const auto& line : bad) found = found || line.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "got: " << ::testing::PrintToString(bad);
    }
}

}  // namespace
}  // namespace qb
