/*
 * Runs qb::Files against real temporary folders, covering path rules, whole-file reads and writes,
 * listings, stamps, deletion and the read-only mark. Fixture tests share one store and one log
 * capture, so a failure can be checked by its return value and by the number of log lines. Tests
 * that change a process-wide limit or capability fork first and report back through the child's
 * exit code. The last two tests take the store from a qb::App, which roots it in the persistent
 * folder.
 */
#include "platform/storage/Files.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <ctime>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "platform/runtime/Log.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Members are built in declaration order, so dir and cap have to stay above files, which uses
// both. gtest makes a new fixture for each test, so the folder starts empty and the log counts
// start at zero.
struct FilesFixture : ::testing::Test {
    qb::test::TempDir dir;
    std::shared_ptr<qb::LogCapture> cap = std::make_shared<qb::LogCapture>();
    qb::Files files{dir.str(), std::make_shared<spdlog::logger>("files", cap)};

    // Gives the full path for calls that bypass files, such as chmod or a plain ofstream. The
    // store itself also takes names relative to its root.
    std::string at(const std::string& rel) const { return qb::Files::join(dir.str(), rel); }
    // Reads the folder directly because listFiles skips temp names, and a leftover one has to show
    // up here. The iteration order is unspecified, so callers compare only a size or a single
    // entry.
    std::vector<std::string> entries(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        return out;
    }
};

TEST(FilesJoin, PutsExactlyOneSlashBetween) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    // "a/" with "/b" has two slashes and keeps one. An empty side adds none: "" with "b" stays the
    // relative "b" and does not turn into "/b" at the file system root.
    const Case cases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "/b", "a/b"},
        {"", "b", "b"},    {"a", "", "a"},     {"/root/x", "UpdateData/api_json", "/root/x/UpdateData/api_json"},
    };
    for (const auto& c : cases) EXPECT_EQ(qb::Files::join(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(FilesSafeSegment, RefusesWhatCouldLeaveTheFolder) {
    // "..a" passes because only the whole names "." and ".." are refused, not leading dots. The
    // last entry is two UTF-8 letters, so bytes above 0x7f are allowed.
    for (const char* ok : {"Campaign A", "en", "a.b", "..a", "\xD8\xB9\xD8\xB1"}) EXPECT_TRUE(qb::isSafePathSegment(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "/a", "a\\b", "a\tb", "a\nb", "a\x7f"})
        EXPECT_FALSE(qb::isSafePathSegment(bad)) << bad;
    // The length has to be given: built from a plain C string, the view would end at the NUL and
    // hold just "a", which is a valid segment.
    EXPECT_FALSE(qb::isSafePathSegment(std::string_view("a\0b", 3)));
}

TEST_F(FilesFixture, WritesAndReadsTextAndBytes) {
    const std::string path = at("report.json");
    ASSERT_TRUE(files.writeText(path, "first"));
    ASSERT_TRUE(files.writeText(path, "second, longer text"));
    EXPECT_EQ(files.readText(path), "second, longer text");

    // The zeros, the newline and the carriage return would expose a path that stops at a NUL or
    // translates line ends.
    const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0, 0xff, '\n', '\r'};
    ASSERT_TRUE(files.writeBytes("pic.png", bytes));  // relative: under the root
    EXPECT_EQ(files.readBytes(at("pic.png")), bytes);
    ASSERT_TRUE(files.writeText("empty.txt", ""));
    // An empty file reads as a present, empty string; nullopt is kept for a failed read.
    EXPECT_EQ(files.readText("empty.txt"), "");

    EXPECT_EQ(entries(dir.str()).size(), 3u) << "no temporary file is left behind";
    EXPECT_EQ(cap->countAtLeast(spdlog::level::warn), 0u);
}

TEST_F(FilesFixture, FailedReadsAndWritesAreReported) {
    ASSERT_TRUE(files.createFolders("folder"));
    EXPECT_FALSE(files.readText("missing.txt").has_value());
    // Linux lets a folder be opened for reading and fails the read itself, so checking the open
    // alone would miss this case.
    EXPECT_FALSE(files.readBytes("folder").has_value());
    EXPECT_FALSE(files.writeText("no/such/folder/x.txt", "x"));
    EXPECT_FALSE(files.writeText("folder", "x")) << "a folder is in the way";
    EXPECT_TRUE(files.folderExists("folder"));
    // The count is exact: two failed reads and two failed writes give four entries, while
    // createFolders and folderExists add none.
    EXPECT_EQ(cap->countAtLeast(spdlog::level::warn), 4u);
}

// The temp write dies half-way (file-size limit), in a child so the limit stays there.
TEST_F(FilesFixture, FailedWriteLeavesTheOldFileWhole) {
    const std::string path = at("api_json");
    const std::string old = std::string(2000, 'o');
    ASSERT_TRUE(files.writeText(path, old));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so no destructors or gtest teardown run on state that
    // belongs to the parent. The exit code names the step that failed.
    if (child == 0) {
        // The default action of SIGXFSZ would kill the child at the limit. With the signal
        // ignored, the system write fails with an error that writeText can report.
        signal(SIGXFSZ, SIG_IGN);
        // The limit lies between the old 2000 bytes and the new 100000, so the write can start but
        // cannot finish.
        rlimit lim{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
        if (files.writeText(path, std::string(100000, 'n'))) _exit(11);
        // The child has its own copy of the capture, empty at the fork, so the single error comes
        // from this write.
        if (cap->countAtLeast(spdlog::level::err) != 1) _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit code means something only after a normal exit, so a child killed by a signal has to
    // fail here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(files.readText(path), old);
    EXPECT_EQ(entries(dir.str()), std::vector<std::string>{"api_json"}) << "the temporary file is removed";
}

// Permissions bind root only without the capabilities that override them: as root the write
// runs in a child that has dropped them, so the check runs on every machine.
bool dropPermissionOverrides() {
    // Pid 0 selects the calling thread.
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface splits the capability bits over two 32-bit words, so the kernel
    // fills two elements.
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &head, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // The capability number picks word and bit: CAP_DAC_OVERRIDE is 1, so it clears bit 1 of
        // data[0]. Clearing the effective set is enough, since that is the one permission checks
        // use.
        data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    // capset replaces the whole sets, which is why they were fetched first and changed only in
    // these bits.
    return syscall(SYS_capset, &head, data) == 0;
}

TEST_F(FilesFixture, ReadOnlyFolderRefusesTheWriteAndKeepsTheOldFile) {
    ASSERT_TRUE(files.createFolders("locked"));
    ASSERT_TRUE(files.writeText("locked/a.txt", "old"));
    // Mode 0555 takes write permission from the folder, not from a.txt. Creating or renaming an
    // entry needs that permission, whatever the file's own mode is.
    ASSERT_EQ(chmod(at("locked").c_str(), 0555), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 3 keeps a failed setup apart from 1, which means the write went through.
        if (geteuid() == 0 && !dropPermissionOverrides()) _exit(3);
        _exit(files.writeText("locked/a.txt", "new") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Restored before the next ASSERT, which would leave the test on failure; without write
    // permission the folder's entries could not be removed by an ordinary user.
    chmod(at("locked").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop the permission overrides";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write into a read-only folder succeeded";
    EXPECT_EQ(files.readText("locked/a.txt"), "old");
}

TEST_F(FilesFixture, ExistsListsAndFolders) {
    ASSERT_TRUE(files.createFolders("UpdateData/Questions/Camp/en"));
    ASSERT_TRUE(files.createFolders("UpdateData/Questions/Camp/en")) << "an existing folder is fine";
    ASSERT_TRUE(files.createFolders("UpdateData/Questions/Alpha"));
    for (const char* f : {"UpdateData/b.txt", "UpdateData/a.txt", "UpdateData/C.txt"}) ASSERT_TRUE(files.writeText(f, "x"));
    // What a crash in the middle of a write leaves: listings skip it.
    { std::ofstream(at("UpdateData/.qbtmp-1-2")) << "half"; }

    // Names come back in byte order, so "C.txt" (0x43) precedes "a.txt" (0x61), and the Questions
    // folder is left out.
    EXPECT_EQ(files.listFiles("UpdateData"), (std::vector<std::string>{"C.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(files.listFolders("UpdateData"), std::vector<std::string>{"Questions"});
    // Camp was created before Alpha, so this order comes from sorting. The full path works like
    // the relative one.
    EXPECT_EQ(files.listFolders(at("UpdateData/Questions")), (std::vector<std::string>{"Alpha", "Camp"}));
    EXPECT_TRUE(files.listFiles("nowhere").empty());

    struct Case {
        const char* path;
        bool any, file, folder;
    };
    const Case cases[] = {
        {"UpdateData", true, false, true},
        {"UpdateData/a.txt", true, true, false},
        {"UpdateData/Questions/Camp/en", true, false, true},
        {"UpdateData/none", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.exists(c.path), c.any) << c.path;
        EXPECT_EQ(files.fileExists(c.path), c.file) << c.path;
        EXPECT_EQ(files.folderExists(c.path), c.folder) << c.path;
    }
    EXPECT_FALSE(files.createFolders("UpdateData/a.txt/sub")) << "a file is in the way";
}

TEST_F(FilesFixture, ReadsAFileWholeWhateverItsSize) {
    // Past any one read's size, and a file that grows while it is read counts what it holds then.
    std::vector<std::uint8_t> big(300'000);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so index 0 gives 0 and
    // index 256 gives 1. A block read twice or out of place would therefore differ.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ASSERT_TRUE(files.writeBytes("big.bin", big));
    EXPECT_EQ(files.readBytes("big.bin"), big);
    EXPECT_EQ(files.readText("big.bin"), std::string(big.begin(), big.end()));
    // A file the size look calls empty (as /proc files are) is still read to its end.
    auto self = files.readText("/proc/self/status");
    // An absolute path outside the root is read as given.
    ASSERT_TRUE(self);
    EXPECT_NE(self->find("Name:"), std::string::npos);
}

// A stamp that is settled and equal to a later one: the file did not change in between. Every
// way of changing it gives another stamp, even with the same size and the old modified time.
TEST_F(FilesFixture, AStampChangesWithEveryChangeOfTheFile) {
    auto settle = [&](const std::string& rel) {
        // Back-dated times, as a file written long before the look has.
        timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        // Sets access and modified time alike. The call itself moves the change time to now, which
        // is what the waiting loop below has to sit out.
        ASSERT_EQ(::utimensat(AT_FDCWD, at(rel).c_str(), old, 0), 0);
    };
    ASSERT_TRUE(files.writeText("api_json", "{\"v\":1}"));
    auto fresh = files.stamp("api_json");
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->settled) << "just written: the file system's clock may not have moved yet";

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The first two changes keep the size at 7 bytes, and the second also restores the modified
    // time, so size and modified time cannot reveal it. The change time, set by the kernel, still
    // moves.
    const Case cases[] = {
        {"written whole again, same size", [&] { ASSERT_TRUE(files.writeText("api_json", "{\"v\":2}")); }},
        {"written in place, same size, times set back",
         [&] {
             { std::ofstream(at("api_json"), std::ios::binary | std::ios::in | std::ios::out) << "{\"v\":3}"; }
             // The inner block has closed the stream by now; a later flush would set the modified
             // time to now again.
             settle("api_json");
         }},
        {"grown", [&] { std::ofstream(at("api_json"), std::ios::app) << " "; }},
        {"only its times set back", [&] { settle("api_json"); }},
    };
    // The cases run in order on the same file, each building on what the previous one left, so
    // each takes its own stamp first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settle("api_json");
        // Settled only once its change time is old too: ctime cannot be set back, so the test
        // waits for the settling margin.
        std::optional<qb::FileStamp> before;
        // Waits for at most 100 pauses of 5 ms, about half a second, before the assertion below
        // gives up.
        for (int i = 0; i < 100 && !(before && before->settled); ++i) {
            before = files.stamp("api_json");
            if (!before->settled) ::usleep(5'000);
        }
        ASSERT_TRUE(before && before->settled);
        EXPECT_EQ(files.stamp("api_json"), before) << "nothing changed";
        c.change();
        EXPECT_NE(files.stamp("api_json"), before);
    }
    EXPECT_FALSE(files.stamp("nowhere"));
    ASSERT_TRUE(files.createFolders("folder"));
    // A folder has no stamp, just like a missing path.
    EXPECT_FALSE(files.stamp("folder"));
}

TEST_F(FilesFixture, DeletesFilesAndTrees) {
    ASSERT_TRUE(files.createFolders("tree/a/b"));
    ASSERT_TRUE(files.writeText("tree/a/b/deep.txt", "x"));
    ASSERT_TRUE(files.writeText("tree/top.txt", "x"));
    ASSERT_TRUE(files.writeText("keep.txt", "x"));

    EXPECT_TRUE(files.deleteFile("tree/top.txt"));
    EXPECT_FALSE(files.exists("tree/top.txt"));
    EXPECT_TRUE(files.deleteFile("tree/top.txt")) << "nothing left to delete is no failure";
    // The refusal must also leave the contents alone, which the check of deep.txt confirms.
    EXPECT_FALSE(files.deleteFile("tree")) << "a folder is not a file";
    EXPECT_TRUE(files.exists("tree/a/b/deep.txt"));

    EXPECT_TRUE(files.deleteTree("tree"));
    EXPECT_FALSE(files.exists("tree"));
    EXPECT_TRUE(files.deleteTree("tree"));
    EXPECT_TRUE(files.exists("keep.txt"));
}

TEST_F(FilesFixture, ClearsTheReadOnlyMark) {
    ASSERT_TRUE(files.writeText("media.png", "old"));
    ASSERT_EQ(chmod(at("media.png").c_str(), 0444), 0);
    EXPECT_TRUE(files.isReadOnly("media.png"));
    EXPECT_TRUE(files.clearReadOnly("media.png"));
    EXPECT_FALSE(files.isReadOnly("media.png"));
    struct stat st {};
    ASSERT_EQ(stat(at("media.png").c_str(), &st), 0);
    // Only the owner's write bit is added: 0444 with 0200 gives 0644. The mask removes the file
    // type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(files.writeText("media.png", "new"));
    EXPECT_EQ(files.readText("media.png"), "new");
    EXPECT_FALSE(files.clearReadOnly("missing.png"));
}

TEST(FilesOfApp, RootIsThePersistentFolder) {
    qb::test::TempDir dir;
    qb::AppOptions o;
    o.persistentPath = dir.str();
    qb::App app(o);
    auto& f = app.service<qb::Files>();
    EXPECT_EQ(f.root(), dir.str());
    ASSERT_TRUE(f.writeText("testReport.json", "{}"));
    EXPECT_TRUE(fs::exists(dir.path() / "testReport.json"));
    // Asking again returns the same object, so users of one App share one store.
    EXPECT_EQ(&app.service<qb::Files>(), &f);
}

// What a crash under a pid that a later process gets again leaves behind: temp files under the
// names that process would build first. The App's file layer clears them at start, and a write
// that meets such a name anyway still goes through.
TEST(FilesOfApp, TempFilesLeftByACrashAreClearedAndNeverBlockAWrite) {
    qb::test::TempDir dir;
    const std::string pid = std::to_string(::getpid());
    std::vector<fs::path> leftovers;
    for (const char* folder : {"", "UpdateData/Questions/Camp/en"}) {
        // Numbers 0 to 3 in two folders make eight leftovers, carrying this process's own pid so
        // that they match the names it would build.
        for (int n = 0; n < 4; ++n) leftovers.push_back(dir.path() / folder / (".qbtmp-" + pid + "-" + std::to_string(n)));
    }
    for (const auto& p : leftovers) qb::test::writeFile(p, "half");
    qb::test::writeFile(dir.path() / "keep.txt", "kept");

    // Used before the App exists, in a folder where numbers 0 to 3 are already taken, so this
    // write has to get past them.
    qb::Files bare(dir.str(), std::make_shared<spdlog::logger>("files", std::make_shared<qb::LogCapture>()));
    EXPECT_TRUE(bare.writeText("UpdateData/Questions/Camp/en/Question.json", "[]"));

    qb::AppOptions o;
    o.persistentPath = dir.str();
    qb::App app(o);
    // Asking for the service is enough to have the leftovers cleared; the returned reference is
    // not needed.
    app.service<qb::Files>();
    for (const auto& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
    // Clearing goes by the temp name, so ordinary files beside the leftovers keep their content.
    EXPECT_EQ(qb::test::readFile(dir.path() / "keep.txt"), "kept");
    EXPECT_EQ(qb::test::readFile(dir.path() / "UpdateData/Questions/Camp/en/Question.json"), "[]");
}

}  // namespace
