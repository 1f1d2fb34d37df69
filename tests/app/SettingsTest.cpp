#include <cstdlib>
#include <fstream>

#include <gmock/gmock.h>

#include "app/Settings.h"
#include "tests/support/TestSupport.h"

using qb::Settings;

namespace {
std::string resources() { return (qb::test::sourceDir() / "resources").string(); }
void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
}  // namespace

TEST(Settings, FileThenEnvironmentOverrideTheDefaults) {
    qb::test::TempDir dir;
    write(dir.path() / "s.json", R"({"contentBaseUrl": "http://127.0.0.1:9000", "region": "us"})");
    setenv("QUIZBINGO_REGION", "asia", 1);
    std::string error;
    auto s = Settings::load(resources(), (dir.path() / "s.json").string(), "", &error);
    unsetenv("QUIZBINGO_REGION");
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->get("contentBaseUrl"), "http://127.0.0.1:9000");
    EXPECT_EQ(s->get("region"), "asia");
    EXPECT_EQ(s->get("realtimeAppId"), "quizbingo-rooms-local");  // from the defaults
}

TEST(Settings, FoundInTheDataFolderWhenNotGiven) {
    qb::test::TempDir dir;
    write(dir.path() / "settings.json", R"({"region": "sa"})");
    auto s = Settings::load(resources(), "", dir.str(), nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get("region"), "sa");
}

TEST(Settings, BadFilesAreReportedNotFatal) {
    qb::test::TempDir dir;
    struct Case {
        const char* name;
        const char* text;  // null: the file does not exist
    } cases[] = {{"missing", nullptr}, {"not json", "{{"}, {"not an object", "[1,2]"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = dir.path() / (std::string(c.name) + ".json");
        if (c.text) write(p, c.text);
        std::string error;
        EXPECT_FALSE(Settings::load(resources(), p.string(), "", &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Settings, SecretsAreMaskedInTheDescription) {
    auto s = Settings::load(resources(), "", "", nullptr);
    ASSERT_TRUE(s);
    s->set("voiceTokenKey", "very-secret-value");
    auto text = s->describe();
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("very-secret-value")));
    EXPECT_THAT(text, ::testing::HasSubstr("voiceTokenKey = (set)"));
    s->set("contentBaseUrl", "http://ann:pw-in-link@content.example:8080");
    text = s->describe();
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("pw-in-link")));
    EXPECT_THAT(text, ::testing::HasSubstr("contentBaseUrl = http://***@content.example:8080"));
}
