// The client program as a user starts it: help, version, bad invocations, and the demo playing a
// whole match with its report and pictures.
#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include "platform/render/PictureCodec.h"
#include "tests/support/TestSupport.h"

namespace {
struct Run {
    int code;
    std::string out;
};
Run run(const std::string& args) {
    std::string cmd = (qb::test::binaryDir() / "app" / "quizbingo").string() + " " + args + " 2>&1";
    Run r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (auto n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
}  // namespace

TEST(Program, HelpAndVersion) {
    auto help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_THAT(help.out, ::testing::HasSubstr("demo"));
    EXPECT_THAT(help.out, ::testing::HasSubstr("play"));
    auto version = run("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_THAT(version.out, ::testing::HasSubstr("quizbingo"));
}

TEST(Program, ADemoTooShortForTheMatchFailsWithAMessage) {
    qb::test::TempDir out;
    auto demo = run("demo --players 1 --seconds 2 --out " + out.str());
    EXPECT_EQ(demo.code, 1) << demo.out;
    EXPECT_THAT(demo.out, ::testing::HasSubstr("demo: the match did not end within 2 simulated seconds"));
    EXPECT_THAT(demo.out, ::testing::Not(::testing::HasSubstr("final board")));
}

TEST(Program, DemoPlaysAWholeMatchAndPicturesTheScreen) {
    qb::test::TempDir out;
    auto demo = run("demo --players 3 --seed 1 --out " + out.str());
    ASSERT_EQ(demo.code, 0) << demo.out;
    using ::testing::HasSubstr;
    EXPECT_THAT(demo.out, HasSubstr("4 players: Ana (local), Bo, Cy, Dee (simulated)"));
    EXPECT_THAT(demo.out, HasSubstr("demo lobby: every player signed up through the form and joined "
                                    "\"Pelv-Tarnvale_Dravani_1\", master Ana"));
    auto shows = [&](const std::string& pattern) { return std::regex_search(demo.out, std::regex(pattern)); };
    // Every player read everybody's chat line, and the others heard the local player talk.
    for (const char* p : {"Ana", "Bo", "Cy", "Dee"})
        EXPECT_TRUE(shows(std::string("\n  ") + p + " read: Ana: hello from Ana, Bo: hello from Bo, Cy: hello from Cy, Dee: hello from Dee, "))
            << demo.out;
    EXPECT_TRUE(shows(R"(
  Ana heard: nothing
)")) << demo.out;
    for (const char* p : {"Bo", "Cy", "Dee"})
        EXPECT_TRUE(shows(std::string("\n  ") + p + R"( heard: Ana for [1-9][0-9.]* s \([1-9]\d* of)")) << demo.out;
    // Every round is listed, the first with a number; the end names the bingo or the limit.
    EXPECT_TRUE(shows(R"(\n  round  1  number +\d+  (on the tickets|set aside))")) << demo.out;
    EXPECT_TRUE(shows(R"(\n(bingo: \w+ completed the ticket|no bingo: the round limit of 28 rounds ended the match))"))
        << demo.out;
    // One row per player on the end board, ranked, after the scores of all four.
    EXPECT_TRUE(shows(R"(scores: Ana \d+, Bo \d+, Cy \d+, Dee \d+)")) << demo.out;
    const std::string row = R"(  \d\. \w+ +\d+\n)";
    EXPECT_TRUE(shows(R"(final board \(Ana's end board, top 4\):\n)" + row + row + row + row)) << demo.out;
    // The drivers play through the screen: every click lands on the cell or answer it aims at.
    EXPECT_THAT(demo.out, ::testing::Not(HasSubstr("missed their target")));
    EXPECT_THAT(demo.out, HasSubstr("demo: the match ended after"));

    // The master's report, stored by the content server under the output folder.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(demo.out, m, std::regex(R"(session report: (\S+))"))) << demo.out;
    const std::filesystem::path report = m[1].str();
    EXPECT_EQ(report.parent_path(), out.path() / "reports");
    const auto json = nlohmann::json::parse(qb::test::readFile(report), nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["numOfUsers"], 4);
    EXPECT_EQ(json["campaign"], "Dravani");

    for (const char* name : {"rules.png", "round.png", "question.png", "end-board.png"}) {
        SCOPED_TRACE(name);
        const auto path = out.path() / name;
        EXPECT_THAT(demo.out, HasSubstr(path.string()));
        ASSERT_TRUE(std::filesystem::exists(path));
        std::string error;
        auto picture = qb::PictureCodec::decodeFile(path.string(), &error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width(), 1080);
        EXPECT_EQ(picture->height(), 1920);
    }
}

// A seed replays the demo: the same account of the match and the same pictures, however busy
// the machine; only the wall clock, the content server's port and the report's time stamp differ.
TEST(Program, TheSameSeedReplaysTheDemoExactly) {
    qb::test::TempDir first, second;
    auto a = run("demo --players 2 --seed 3 --out " + first.str());
    auto b = run("demo --players 2 --seed 3 --out " + second.str());
    ASSERT_EQ(a.code, 0) << a.out;
    ASSERT_EQ(b.code, 0) << b.out;
    auto account = [](std::string text, const qb::test::TempDir& out) {
        // The progress bar redraws on the wall clock: its lines count as one.
        static const std::regex clock(R"(http://127\.0\.0\.1:\d+|report-\d{8}T\d{6}Z|in [0-9.]+ s of wall time|(\r *content \[[^\r\n]*)+)");
        text = std::regex_replace(text, clock, "*");
        for (auto at = text.find(out.str()); at != std::string::npos; at = text.find(out.str()))
            text.replace(at, out.str().size(), "OUT");
        return text;
    };
    EXPECT_EQ(account(a.out, first), account(b.out, second));
    int pictures = 0;
    for (const auto& e : std::filesystem::directory_iterator(first.path())) {
        if (e.path().extension() != ".png") continue;
        SCOPED_TRACE(e.path().filename().string());
        ++pictures;
        EXPECT_TRUE(qb::test::readFile(e.path()) == qb::test::readFile(second.path() / e.path().filename()));
    }
    EXPECT_GT(pictures, 0);
}

TEST(Program, UnknownSubcommandAndBadSettingsFail) {
    EXPECT_NE(run("fly").code, 0);
    EXPECT_NE(run("--settings /nonexistent/settings.json demo --seconds 1").code, 0);
}
