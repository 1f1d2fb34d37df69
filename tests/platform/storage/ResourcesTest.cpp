/*
 * Exercises lookups by name in a resource folder that is built anew for each test. The fixture
 * writes the files first and then starts an App pointed at that folder; the tests fetch its
 * Resources service, ask for names without their extension, and read the captured log to tell a
 * quiet miss from a reported one.
 */
#include "platform/storage/Resources.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the App looks for them; binary mode keeps them unchanged on all platforms.
    std::ofstream(p, std::ios::binary) << s;
}

// resources/ sits inside the temp folder, with a secret beside it that no name may reach.
struct ResourcesFixture : ::testing::Test {
    qb::test::TempDir dir;
    fs::path root = dir.path() / "resources";
    std::unique_ptr<qb::App> app;

    void SetUp() override {
        put(dir.path() / "secret.txt", "secret");
        put(root / "Quiz/UIText.txt", "text form");
        put(root / "Quiz/UIText.json", R"({"textContent": []})");
        // The length is given because the constructor would otherwise stop at the zero byte and
        // write four bytes in place of six.
        put(root / "Quiz/Categories/1.png", std::string("\x89PNG\0\x01", 6));
        put(root / "Quiz/Odd.zzz", "z");
        put(root / "Quiz/Odd.aaa", "a");
        put(root / "Quiz/Archive.tar.gz", "gz");
        put(root / "Quiz/v1.2.txt", "dotted");
        fs::create_directories(root / "Quiz/Folder.json");
        qb::AppOptions o;
        o.persistentPath = (dir.path() / "data").string();
        o.resourcesPath = root.string();
        app = std::make_unique<qb::App>(o);
    }
};

TEST_F(ResourcesFixture, NamesMapToTheFirstFileByExtension) {
    auto& res = app->service<qb::Resources>();
    auto& cap = app->captureLog();
    EXPECT_EQ(res.loadText("Quiz/UIText"), R"({"textContent": []})") << ".json comes before .txt";
    EXPECT_EQ(res.loadBytes("Quiz/Categories/1"), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0, 1}));
    EXPECT_EQ(res.loadText("Quiz/Odd"), "a") << "unknown extensions in name order";
    EXPECT_EQ(res.loadText("Quiz/v1.2"), "dotted");
    EXPECT_EQ(res.path("Quiz/UIText"), (root / "Quiz/UIText.json").string());
    EXPECT_EQ(cap.countAtLeast(spdlog::level::warn), 0u);

    struct Case {
        const char* name;
        bool found;
    };
    // One extension is dropped and no more, so Archive.tar.gz answers to Quiz/Archive.tar; a
    // folder is no match even when its name ends in .json, and case counts.
    const Case cases[] = {
        {"Quiz/UIText", true},     {"Quiz/Categories/1", true}, {"Quiz/UIText.json", false}, {"Quiz/Archive", false},
        {"Quiz/Archive.tar", true}, {"Quiz/Folder", false},     {"Quiz", false},             {"Quiz/Missing", false},
        {"quiz/uitext", false},
    };
    for (const auto& c : cases) EXPECT_EQ(res.exists(c.name), c.found) << c.name;
    EXPECT_EQ(cap.countAtLeast(spdlog::level::warn), 0u) << "exists is quiet";
    EXPECT_FALSE(res.loadText("Quiz/Missing").has_value());
    EXPECT_TRUE(cap.contains("Quiz/Missing"));
}

TEST_F(ResourcesFixture, NamesThatCouldLeaveTheFolderAreRefused) {
    auto& res = app->service<qb::Resources>();
    auto& cap = app->captureLog();
    // The last name carries its length, 13, because without it the string would end at the zero
    // byte as Quiz/UIText, a valid name.
    const std::string bad[] = {
        "../secret", "Quiz/../../secret", "/etc/passwd", "Quiz\\UIText", "..\\secret", "Quiz/\x01UIText",
        "Quiz/UI\nText", "", "Quiz//UIText", "./Quiz/UIText", "Quiz/", "Quiz/./UIText", std::string("Quiz/UIText\0x", 13),
    };
    for (const auto& name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(qb::Resources::isValidName(name));
        // Cleared for each name, so that the error counted below cannot come from an earlier one.
        cap.clear();
        EXPECT_FALSE(res.loadText(name).has_value());
        EXPECT_FALSE(res.exists(name));
        EXPECT_GE(cap.countAtLeast(spdlog::level::err), 1u);
        EXPECT_TRUE(cap.contains("refused"));
    }
}

}  // namespace
