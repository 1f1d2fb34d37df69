// A whole seeded match from the sign-up to the stored session report, over the real programs:
// quizbingo-server for the rooms, quizbingo-content for the content and the report, and the
// demo's players as clients of both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/services/realtime/ServerProcess.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using qb::test::readFile;

// A code of -1 stands for a client that could not be started or did not exit normally, so it can't
// be mistaken for success.
struct Run {
    int code = -1;
    std::string out;
};

// Runs the client through the shell and blocks until it ends. The shell splits the arguments at
// spaces, so paths put into them must hold none. Stderr is joined to stdout, so a failed run's
// messages land in the same text.
Run runClient(const std::string& args) {
    std::string cmd = (qb::test::binaryDir() / "app" / "quizbingo").string() + " " + args + " 2>&1";
    Run r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (auto n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    // The output has been read to its end by now, so the client can't be stuck on a full pipe
    // while pclose waits for it.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The report's figures against what the demo printed of every player's own score.
void expectCountsOfThePlayers(const nlohmann::json& report, const std::string& out) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(scores: (.*)\n)")));
    std::map<std::string, int> own;
    // The line and the pattern are named variables because the regex iterators refer to both
    // throughout the loop. A text such as "Ana 120 Bo 80" gives Ana 120 and Bo 80.
    const std::string line = m[1].str();
    const std::regex pair(R"((\w+) (\d+))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pair); it != std::sregex_iterator(); ++it)
        own[(*it)[1].str()] = std::stoi((*it)[2].str());
    // Four scores are one more than the --players 3 asked for. Two players of one name would fall
    // into one map entry and fail here.
    ASSERT_EQ(own.size(), 4u) << line;
    EXPECT_EQ(report["numOfUsers"], 4);
    ASSERT_EQ(report["leaderboard"].size(), 4u);
    for (const auto& row : report["leaderboard"])
        EXPECT_EQ(row["score"].get<int>(), own[row["userName"].get<std::string>()]) << row.dump();
    ASSERT_EQ(report["users"].size(), 4u);
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    for (const auto& user : report["users"]) EXPECT_EQ(user["division"].get<std::string>().rfind("Division ", 0), 0u);
}

TEST(EndToEnd, AWholeMatchOverTheRealProgramsStoresTheMastersReportOnceAsItWasBuilt) {
    qb::test::TempDir dir;
    qb::test::ServerProcess rooms;
    ASSERT_TRUE(rooms.start()) << rooms.log();
    const auto reports = dir.path() / "out" / "reports";
    qb::test::TestProcess content({(qb::test::binaryDir() / "services/content/quizbingo-content").string(), "--root",
                                   (qb::test::sourceDir() / "samples/content").string(), "--port", "0", "--reports",
                                   reports.string()},
                                  (dir.path() / "content.log").string());
    ASSERT_TRUE(content.started());
    auto line = content.readLine(20);
    ASSERT_TRUE(line);
    // The content server was started on port 0, so its real address is known only from the line it
    // prints.
    const std::string base = line->substr(line->find("http://"));
    // The settings can be written only now, when both servers have told their ports.
    qb::test::writeFile(dir.path() / "settings.json",
                        R"({"contentBaseUrl": ")" + base + R"(", "realtimeAddress": "127.0.0.1:)" +
                            std::to_string(rooms.port()) + "\"}");

    auto demo = runClient("--settings " + (dir.path() / "settings.json").string() + " --data-dir " +
                          (dir.path() / "master").string() + " demo --players 3 --seed 5 --out " +
                          (dir.path() / "out").string());
    ASSERT_EQ(demo.code, 0) << demo.out;
    // This line shows that the demo played on the separate server process and not on a room
    // service of its own.
    EXPECT_THAT(demo.out, ::testing::HasSubstr("demo: room service 127.0.0.1:" + std::to_string(rooms.port())));
    EXPECT_THAT(demo.out, ::testing::HasSubstr("demo lobby: every player signed up through the form"));

    std::vector<std::filesystem::path> stored;
    for (const auto& e : std::filesystem::directory_iterator(reports)) stored.push_back(e.path());
    ASSERT_EQ(stored.size(), 1u) << "the report arrives exactly once";
    EXPECT_EQ(readFile(stored[0]), readFile(dir.path() / "master" / "testReport.json"))
        << "byte for byte as the master built it";
    // With exceptions off, broken text parses to a discarded value, which the next assertion
    // catches as no object.
    const auto report = nlohmann::json::parse(readFile(stored[0]), nullptr, false);
    ASSERT_TRUE(report.is_object());
    expectCountsOfThePlayers(report, demo.out);
    // The room server's main returns 0 only after it has listened and its run has ended in order.
    EXPECT_EQ(rooms.stop(), 0) << rooms.log();
}

// The same road in one process: the simulation's room service and the in-process content server.
TEST(EndToEnd, AWholeSimulatedMatchStoresTheMastersReportOnceAsItWasBuilt) {
    qb::test::TempDir dir;
    // No settings file is passed here, so the demo brings its own services and keeps the reports
    // under its output folder.
    auto demo = runClient("--data-dir " + (dir.path() / "master").string() + " demo --players 3 --seed 5 --out " +
                          (dir.path() / "out").string());
    ASSERT_EQ(demo.code, 0) << demo.out;
    std::vector<std::filesystem::path> stored;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "out" / "reports")) stored.push_back(e.path());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(readFile(stored[0]), readFile(dir.path() / "master" / "testReport.json"));
    const auto report = nlohmann::json::parse(readFile(stored[0]), nullptr, false);
    ASSERT_TRUE(report.is_object());
    expectCountsOfThePlayers(report, demo.out);
}

}  // namespace
