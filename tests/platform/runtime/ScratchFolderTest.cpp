// Where throwaway folders go: TMPDIR first, then a memory-backed folder with room, else the
// system's temporary folder; each folder made is new, directly under its base, and made
// somewhere even when the chosen base cannot take it.
#include <gmock/gmock.h>
#include <sys/vfs.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime/App.h"
#include "platform/runtime/ScratchFolder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qb::ScratchPlace;

bool memoryBacked(const fs::path& p) {
    // Zeroed first and read only if statfs succeeds. A path that does not exist therefore counts
    // as not memory-backed.
    struct statfs s {};
    return ::statfs(p.c_str(), &s) == 0 && s.f_type == 0x01021994;
}

TEST(ScratchFolder, TheBaseFollowsTmpdirThenARoomyMemoryFolder) {
    const fs::path temp = fs::temp_directory_path();
    struct Case {
        const char* name;
        // As the cases fill it, a place holds the TMPDIR value, the memory folder to try and the
        // room that folder must have.
        ScratchPlace place;
        fs::path expected;
    };
    // A needed room of 0 is met by whatever folder is there, while UINTMAX_MAX is more than a
    // folder can offer. This way the room check is decided without knowing the machine's free
    // space.
    const Case cases[] = {
        {"TMPDIR wins", {"/chosen/by/user", "/dev/shm", 0}, "/chosen/by/user"},
        {"an empty TMPDIR is unset", {"", "/no/such/folder", 0}, temp},
        {"no memory folder", {nullptr, "/no/such/folder", 0}, temp},
        {"not enough room", {nullptr, "/dev/shm", UINTMAX_MAX}, temp},
        {"a folder on disk", {nullptr, QB_BINARY_DIR, 0}, memoryBacked(QB_BINARY_DIR) ? fs::path(QB_BINARY_DIR) : temp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qb::chooseScratchBase(c.place), c.expected);
    }
    // Skipped only here, after the table, so the cases that hold on every machine have been
    // checked already.
    if (!memoryBacked("/dev/shm")) GTEST_SKIP() << "/dev/shm is not memory-backed here";
    EXPECT_EQ(qb::chooseScratchBase({nullptr, "/dev/shm", 0}), fs::path("/dev/shm"));
}

TEST(ScratchFolder, EachFolderIsNewAndDirectlyUnderItsBase) {
    qb::test::TempDir base;
    const std::string a = qb::makeScratchFolder("qb-x", base.path());
    const std::string b = qb::makeScratchFolder("qb-x", base.path());
    EXPECT_NE(a, b);
    for (const auto& made : {a, b}) {
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_TRUE(fs::is_empty(made));
        EXPECT_EQ(fs::path(made).parent_path(), base.path());
    }
    // A name with separators still makes one folder right under the base.
    const fs::path odd = qb::makeScratchFolder("../a/b", base.path());
    EXPECT_EQ(odd.parent_path(), base.path());
    // Each dot and slash becomes an underscore: "../" gives "___" and "a/b" gives "a_b". Without
    // that the name would climb out of the base. What follows the dash differs from call to call.
    EXPECT_THAT(odd.filename().string(), ::testing::StartsWith("___a_b-"));
}

TEST(ScratchFolder, ABaseThatCannotTakeItFallsBackToTheSystemTemporaryFolder) {
    qb::test::TempDir base;
    // A plain file cannot hold a folder, so making one under it must fail, whatever rights the
    // test runs with.
    const fs::path file = base.path() / "a-file";
    qb::test::writeFile(file, "x");
    const fs::path made = qb::makeScratchFolder("qb-fallback", file);
    EXPECT_EQ(made.parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(fs::is_directory(made));
    std::error_code ec;
    // The folder lies outside base, so the TempDir does not remove it. The error code overload
    // keeps a failed cleanup from throwing.
    fs::remove_all(made, ec);
}

TEST(ScratchFolder, AnAppGivenNoStoreKeepsItInTheScratchBaseAndRemovesIt) {
    fs::path store;
    {
        qb::App app(qb::AppOptions{.name = "scratch", .consoleLogLevel = "off"});
        // Copied out of the block, because the path is checked again after the App is gone.
        store = app.persistentPath();
        EXPECT_EQ(store.parent_path(), qb::scratchBase());
        EXPECT_TRUE(fs::is_directory(store));
    }
    EXPECT_FALSE(fs::exists(store));
}

}  // namespace
