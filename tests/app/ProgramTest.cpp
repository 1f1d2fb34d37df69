// The client program as a user starts it.
#include <array>
#include <cstdio>

#include <gmock/gmock.h>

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

TEST(Program, HelpVersionAndAShortHeadlessDemo) {
    auto help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_THAT(help.out, ::testing::HasSubstr("demo"));
    EXPECT_THAT(help.out, ::testing::HasSubstr("play"));
    auto version = run("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_THAT(version.out, ::testing::HasSubstr("quizbingo"));
    auto demo = run("demo --seconds 2");
    EXPECT_EQ(demo.code, 0) << demo.out;
    EXPECT_THAT(demo.out, ::testing::HasSubstr("demo:"));
}

TEST(Program, UnknownSubcommandAndBadSettingsFail) {
    EXPECT_NE(run("fly").code, 0);
    EXPECT_NE(run("--settings /nonexistent/settings.json demo --seconds 1").code, 0);
}
