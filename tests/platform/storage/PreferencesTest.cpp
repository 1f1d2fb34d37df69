/*
 * Checks qb::Preferences on real SQLite files: changes stay in memory until save(), and a store
 * opened later on the same file has to find exactly what was saved. Stores come either from an App
 * through openApp or directly from a file path, and storedText looks into the file without going
 * through a store. Only one store may hold a file at a time, so tests end the first one before
 * opening the next, unless the refusal is what they test. Forked children stand in for crashes and
 * for other processes.
 */
#include "platform/storage/Preferences.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qb::Preferences;

// The App's name becomes the file name: "prefs" gives prefs.sqlite in the persistent folder, the
// path other tests damage or inspect. The folder has to outlive the returned App.
std::unique_ptr<qb::App> openApp(const qb::test::TempDir& dir) {
    qb::AppOptions o;
    o.name = "prefs";
    o.persistentPath = dir.str();
    return std::make_unique<qb::App>(o);
}

// Replaces the whole file with exactly these bytes, NULs included. The stream closes on return, so
// the content is ready for the next reader.
void spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// The quotes and the SQL text would break or alter a statement pasted together from strings; the
// key has to travel as a bound value.
const std::string kOddKey = "it's \"a\"; DROP TABLE prefs; --";
// The length of 13 carries the literal past its NUL: 4 + 1 + 3 + 1 + 3 + 1 bytes. Without it the
// string would stop after "nul", at 8 bytes.
const std::string kOddValue = std::string("line\nnul\0end ", 13) + "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A";

TEST(Preferences, SetGetHasRemoveInMemoryAndAfterSave) {
    struct Case {
        const char* name;
        std::function<void(Preferences&)> act;
        std::string key;
        bool has;
        std::string text;  // getText(key, "fb")
        int num;           // getInt(key, -1)
    };
    // A key holds one value of one kind. Reading it as the other kind gives the fallback, not a
    // conversion, so a text key yields -1 and an integer key "fb". The lowest integer is written
    // as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {"never set", [](Preferences&) {}, "a", false, "fb", -1},
        {"text", [](Preferences& p) { p.setText("a", "x"); }, "a", true, "x", -1},
        {"integer", [](Preferences& p) { p.setInt("a", 5); }, "a", true, "fb", 5},
        {"empty text is a value", [](Preferences& p) { p.setText("a", ""); }, "a", true, "", -1},
        {"zero is a value", [](Preferences& p) { p.setInt("a", 0); }, "a", true, "fb", 0},
        {"integer limits", [](Preferences& p) { p.setInt("a", -2147483647 - 1); }, "a", true, "fb", -2147483647 - 1},
        {"integer replaces text", [](Preferences& p) { p.setText("a", "x"); p.setInt("a", 7); }, "a", true, "fb", 7},
        {"text replaces integer", [](Preferences& p) { p.setInt("a", 7); p.setText("a", "y"); }, "a", true, "y", -1},
        {"last set wins", [](Preferences& p) { p.setText("a", "1"); p.setText("a", "2"); }, "a", true, "2", -1},
        {"removed", [](Preferences& p) { p.setText("a", "x"); p.setInt("b", 1); p.remove("a"); }, "a", false, "fb", -1},
        {"others survive a remove", [](Preferences& p) { p.setText("a", "x"); p.setInt("b", 1); p.remove("a"); }, "b", true, "fb", 1},
        {"remove all", [](Preferences& p) { p.setText("a", "x"); p.setInt("b", 1); p.removeAll(); }, "b", false, "fb", -1},
        {"set after remove all", [](Preferences& p) { p.setText("a", "x"); p.removeAll(); p.setInt("a", 3); }, "a", true, "fb", 3},
        {"odd key and value stay data", [](Preferences& p) { p.setText(kOddKey, kOddValue); }, kOddKey, true, kOddValue, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qb::test::TempDir dir;
        // Runs three times per case: on the unsaved values, right after the save, and in a second
        // App that has only the file to go by.
        auto check = [&](const Preferences& p) {
            EXPECT_EQ(p.has(c.key), c.has);
            EXPECT_EQ(p.getText(c.key, "fb"), c.text);
            EXPECT_EQ(p.getInt(c.key, -1), c.num);
        };
        {
            // The block ends this App before the next one opens, since a store still holding the
            // file would cause the second to be refused.
            auto app = openApp(dir);
            auto& p = app->service<qb::Preferences>();
            c.act(p);
            check(p);
            // Saving succeeds with nothing to write too, as in the "never set" case.
            EXPECT_TRUE(p.save());
            EXPECT_FALSE(p.hasUnsavedChanges());
            check(p);
            EXPECT_EQ(app->captureLog().countAtLeast(spdlog::level::warn), 0u);
        }
        auto app = openApp(dir);
        check(app->service<qb::Preferences>());
        // Without a given fallback, a missing key reads as empty text or as 0.
        EXPECT_EQ(app->service<qb::Preferences>().getText("missing"), "");
        EXPECT_EQ(app->service<qb::Preferences>().getInt("missing"), 0);
    }
}

// What the file holds for a key, read past the store (which allows one owner at a time).
std::optional<std::string> storedText(const fs::path& file, const std::string& key) {
    // Gives nullopt for a missing key, but also when the file cannot be opened or has no prefs
    // table, so callers pair it with a save they have checked.
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    // Read-only mode keeps this look from creating the file or changing it under the store that
    // owns it.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            // SQLITE_TRANSIENT makes SQLite take its own copy of the key. The length of -1 reads
            // up to the first NUL.
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            // SQLite hands integers over as text here, so a stored 4 reads as "4" and the kind is
            // not visible. The text is copied into out before the statement that owns it is
            // finalized.
            if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        // Finalizing a null statement does nothing, so this line also serves a failed prepare.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

TEST(Preferences, OnlyASaveWritesTheFile) {
    qb::test::TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    Preferences writer(file.string(), spdlog::default_logger());
    writer.setText("kept", "1");
    ASSERT_TRUE(writer.save());
    // One addition and one removal are left pending, so the checks below cover both directions:
    // the file must still have "kept" and must not have "pending".
    writer.setText("pending", "2");
    writer.remove("kept");
    EXPECT_TRUE(writer.hasUnsavedChanges());
    EXPECT_EQ(storedText(file, "kept"), "1");
    EXPECT_EQ(storedText(file, "pending"), std::nullopt);
    ASSERT_TRUE(writer.save());
    EXPECT_EQ(storedText(file, "kept"), std::nullopt);
    EXPECT_EQ(storedText(file, "pending"), "2");
}

// A value set again as it stands is no change (nothing to write); any other value, or the same
// number as the other kind, is one, and reaches the file at the next save.
TEST(Preferences, SettingTheValueAKeyHoldsIsNoChange) {
    struct Case {
        const char* name;
        std::function<void(Preferences&)> act;
        bool change;
        std::optional<std::string> stored;  // what the file holds for "a" after the save
    };
    // Each case starts from a saved "a" = "1" and "n" = 5. Going to "2" and back still counts as a
    // change, as each set is compared with the value held at that moment, not with the file.
    // Turning the text "1" into the integer 1 reads the same in storedText, so only the unsaved
    // flag shows it. Rows about "n" and "b" expect "a" to stay "1".
    const Case cases[] = {
        {"same text", [](Preferences& p) { p.setText("a", "1"); }, false, "1"},
        {"other text", [](Preferences& p) { p.setText("a", "2"); }, true, "2"},
        {"back to the stored text", [](Preferences& p) { p.setText("a", "2"); p.setText("a", "1"); }, true, "1"},
        {"empty text", [](Preferences& p) { p.setText("a", ""); }, true, ""},
        {"the number as an integer", [](Preferences& p) { p.setInt("a", 1); }, true, "1"},
        {"same integer", [](Preferences& p) { p.setInt("n", 5); }, false, "1"},
        {"other integer", [](Preferences& p) { p.setInt("n", 6); }, true, "1"},
        {"removed", [](Preferences& p) { p.remove("a"); }, true, std::nullopt},
        {"new key", [](Preferences& p) { p.setText("b", "1"); }, true, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qb::test::TempDir dir;
        const fs::path file = dir.path() / "prefs.sqlite";
        Preferences p(file.string(), spdlog::default_logger());
        p.setText("a", "1");
        p.setInt("n", 5);
        ASSERT_TRUE(p.save());
        c.act(p);
        EXPECT_EQ(p.hasUnsavedChanges(), c.change);
        ASSERT_TRUE(p.save());
        EXPECT_FALSE(p.hasUnsavedChanges());
        EXPECT_EQ(storedText(file, "a"), c.stored);
    }
}

// Two stores on one file would each save their own view and lose the other's updates: the
// second one is refused, in this process or another, until the first one is gone.
TEST(Preferences, ASecondStoreOnTheSameFileIsRefused) {
    qb::test::TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    auto cap = std::make_shared<qb::LogCapture>();
    auto log = std::make_shared<spdlog::logger>("t", cap);
    // Held by pointer so that the test can end this store midway and free the file.
    auto first = std::make_unique<Preferences>(file.string(), log);
    first->setInt("n", 1);
    ASSERT_TRUE(first->save());

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Preferences other(file.string(), log);
        // A refused store starts empty: it does not see the "n" that the file already holds.
        bool refused = other.inUseElsewhere() && !other.has("n");
        // Values can still be set in memory, but the save has to fail, or 99 would overwrite the
        // owner's number.
        other.setInt("n", 99);
        refused = refused && !other.save();
        // Leaving by _exit skips the destructor of the inherited copy of first, whose file belongs
        // to the parent.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the file";
    {
        // POSIX record locks do not conflict within one process, so a second store here needs its
        // own check besides the one across processes.
        Preferences second(file.string(), log);
        EXPECT_TRUE(second.inUseElsewhere());
        // The child logged into its own copy of the capture, so this message comes from the second
        // store above.
        EXPECT_TRUE(cap->contains("in use by another process"));
        second.setInt("n", 50);
        EXPECT_FALSE(second.save());
    }
    // The owner goes from 1 to 2. Finding 2 at the end shows that neither 99 nor 50 reached the
    // file.
    first->setInt("n", first->getInt("n") + 1);
    ASSERT_TRUE(first->save());
    first.reset();
    Preferences after(file.string(), log);
    EXPECT_FALSE(after.inUseElsewhere()) << "the lock ends with its store";
    EXPECT_EQ(after.getInt("n"), 2);
}

TEST(Preferences, CorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    // A real file with enough rows to span several pages, damaged in different ways.
    auto makeGood = [](const fs::path& file) {
        Preferences p(file.string(), spdlog::default_logger());
        // 300 values of 400 bytes make about 120,000 bytes, roughly 30 pages of 4096.
        for (int i = 0; i < 300; ++i) p.setText("key" + std::to_string(i), std::string(400, char('a' + i % 26)));
        ASSERT_TRUE(p.save());
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& f) { spit(f, "this is not a database file, just text\n"); }},
        {"header then noise", [](const fs::path& f) { spit(f, std::string("SQLite format 3\0", 16) + std::string(5000, '\x5a')); }},
        {"truncated", [&](const fs::path& f) {
             makeGood(f);
             fs::resize_file(f, fs::file_size(f) / 3);
         }},
        {"pages overwritten", [&](const fs::path& f) {
             makeGood(f);
             std::string bytes = qb::test::readFile(f);
             // Starting at 4096 leaves the first page, with the header and the schema, intact. The
             // file still looks like a database at the start, and the damage shows only in later
             // pages.
             for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0xA5);
             spit(f, bytes);
         }},
        {"a table of another shape", [](const fs::path& f) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             // This is a sound SQLite file, but its prefs table has neither a key nor a value
             // column, so the store cannot use it.
             sqlite3_exec(db, "CREATE TABLE prefs (x); INSERT INTO prefs VALUES (1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qb::test::TempDir dir;
        const fs::path file = dir.path() / "prefs.sqlite";
        c.damage(file);
        // Taken before any store touches the file, to prove that the copy set aside is the same
        // byte for byte.
        const std::string damaged = qb::test::readFile(file);
        {
            auto app = openApp(dir);
            auto& cap = app->captureLog();
            auto& p = app->service<qb::Preferences>();
            // "key1" was among the good rows, yet nothing is salvaged from a damaged file: the
            // store starts empty.
            EXPECT_FALSE(p.has("key1"));
            EXPECT_GE(cap.countAtLeast(spdlog::level::err), 1u);
            EXPECT_TRUE(cap.contains("kept as"));
            ASSERT_TRUE(fs::exists(dir.path() / "prefs.sqlite.broken"));
            EXPECT_EQ(qb::test::readFile(dir.path() / "prefs.sqlite.broken"), damaged);
            // The replacement store has to be usable at once, in the same run that found the
            // damage.
            p.setText("after", "ok");
            EXPECT_TRUE(p.save());
        }
        auto app = openApp(dir);
        auto& cap = app->captureLog();
        EXPECT_EQ(app->service<qb::Preferences>().getText("after"), "ok");
        // A quiet second start shows that the new file is sound and that the copy set aside is not
        // reported again.
        EXPECT_EQ(cap.countAtLeast(spdlog::level::warn), 0u);
    }
}

TEST(Preferences, EmptyFileIsAnEmptyStoreNotABrokenOne) {
    qb::test::TempDir dir;
    // SQLite takes a file of zero bytes as a new, empty database, so this must not count as
    // damage.
    spit(dir.path() / "prefs.sqlite", "");
    auto app = openApp(dir);
    auto& cap = app->captureLog();
    auto& p = app->service<qb::Preferences>();
    p.setInt("n", 1);
    EXPECT_TRUE(p.save());
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite.broken"));
    EXPECT_EQ(cap.countAtLeast(spdlog::level::warn), 0u);
}

TEST(Preferences, MissingFolderKeepsValuesInMemoryAndSavesOnceItExists) {
    qb::test::TempDir dir;
    const fs::path folder = dir.path() / "later";
    auto cap = std::make_shared<qb::LogCapture>();
    auto log = std::make_shared<spdlog::logger>("t", cap);
    // SQLite creates a missing file but not a missing folder, so the first open fails and is
    // logged.
    Preferences p((folder / "prefs.sqlite").string(), log);
    EXPECT_GE(cap->countAtLeast(spdlog::level::err), 1u);
    p.setInt("n", 4);
    EXPECT_EQ(p.getInt("n"), 4);
    EXPECT_FALSE(p.save());
    // A failed save keeps its changes marked as unsaved, so the later save still has something to
    // write.
    EXPECT_TRUE(p.hasUnsavedChanges());
    fs::create_directories(folder);
    // The save itself opens the file now that the folder exists; the store does not have to be
    // built again.
    EXPECT_TRUE(p.save());
    EXPECT_EQ(storedText(folder / "prefs.sqlite", "n"), "4");
    Preferences again((folder / "prefs.sqlite").string(), log);
    EXPECT_TRUE(again.inUseElsewhere()) << "the store that saved holds the file";
}

// The saved values of a process that was killed with SIGKILL are all there for the next one.
TEST(Preferences, SavedValuesSurviveSigkill) {
    qb::test::TempDir dir;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto app = openApp(dir);
        auto& p = app->service<qb::Preferences>();
        p.setText("SelectedLanguagePrefs", "ar");
        p.setText("SelectedCampaignPrefs", "Campaign \xD8\xB9");
        p.setInt("LastUserNum", 41);
        p.setInt("isInitialData", 1);
        p.setText(kOddKey, kOddValue);
        if (!p.save()) _exit(3);
        p.setInt("LastUserNum", 42);  // after the last save: may be lost, must not harm
        p.setText("unsaved", "x");
        // SIGKILL cannot be caught, so no destructor or final flush gets a chance to run. The exit
        // below is reached only if the signal could not be sent.
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exit code 3 in the message would mean that the save failed before the kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    // The dead child's hold on the file must be gone as well, or this store would be refused and
    // find nothing.
    auto app = openApp(dir);
    auto& cap = app->captureLog();
    auto& p = app->service<qb::Preferences>();
    EXPECT_EQ(p.getText("SelectedLanguagePrefs"), "ar");
    EXPECT_EQ(p.getText("SelectedCampaignPrefs"), "Campaign \xD8\xB9");
    EXPECT_EQ(p.getInt("isInitialData"), 1);
    EXPECT_EQ(p.getText(kOddKey), kOddValue);
    // 41 was saved; 42 was set afterwards and existed only in the killed process's memory.
    EXPECT_EQ(p.getInt("LastUserNum"), 41);
    EXPECT_FALSE(p.has("unsaved"));
    EXPECT_EQ(cap.countAtLeast(spdlog::level::warn), 0u);
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite.broken"));
}

// Killed at any moment of a run of saves, even inside one: the file holds the last commit.
TEST(Preferences, KilledDuringSavesKeepsTheLastCommit) {
    qb::test::TempDir dir;
    // The child reports each number through the pipe after its save has returned, so the parent
    // knows which commits are complete.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With its own read end closed, the child is stopped by SIGPIPE once the parent is gone,
        // rather than saving on alone.
        close(fds[0]);
        auto app = openApp(dir);
        auto& p = app->service<qb::Preferences>();
        for (int i = 1; i < 1000000; ++i) {
            p.setInt("counter", i);
            // Both values come from the same i, so a half-applied save would leave a mismatched
            // pair. The changing length also makes the amount written vary.
            p.setText("text", "value-" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 5000), 'x'));
            if (!p.save()) _exit(3);
            if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(0);
        }
        _exit(0);
    }
    // Were this copy of the write end open, read would wait forever after the child's death
    // instead of returning 0.
    close(fds[1]);
    int last = 0;
    // Waits for 40 confirmed saves, then kills the child wherever it happens to be in its loop.
    while (last < 40) {
        int i = 0;
        ssize_t n = read(fds[0], &i, sizeof i);
        ASSERT_EQ(n, static_cast<ssize_t>(sizeof i)) << "the child stopped early";
        last = i;
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(fds[0]);

    auto app = openApp(dir);
    auto& cap = app->captureLog();
    auto& p = app->service<qb::Preferences>();
    int counter = p.getInt("counter");
    // The file may be ahead of the last number read: with 40 received, the child may have
    // committed 41 or more before the signal arrived. It may not be behind.
    EXPECT_GE(counter, last);
    // A counter of 43 needs the text "value-43" followed by 43 times 'x'.
    EXPECT_EQ(p.getText("text"),
              "value-" + std::to_string(counter) + std::string(static_cast<std::size_t>(counter % 5000), 'x'))
        << "both values belong to the same save";
    EXPECT_EQ(cap.countAtLeast(spdlog::level::warn), 0u);
}

// A file cut short (a crash of the disk's write-back, a copy that stopped) must never hand back
// a value other than the one saved: either everything as saved, or the file set aside.
TEST(Preferences, ACutFileNeverGivesBackAChangedValue) {
    // Length and letter both follow from i: 100 gives 50 + 700 % 300 = 150 times 'w'. Neighbouring
    // numbers differ in both, so an older or misplaced value is recognised.
    auto value = [](int i) { return std::string(static_cast<std::size_t>(50 + i * 7 % 300), char('a' + i % 26)); };
    struct Case {
        const char* name;
        std::function<std::uintmax_t(std::uintmax_t size, std::uintmax_t page)> cutTo;
    };
    // The first two cuts leave a partial page. The last two leave whole pages only, so the loss
    // shows just in the number of pages: for 21 pages, "half" gives 86016 / 2 / 4096 * 4096 =
    // 40960, or 10 pages.
    const Case cases[] = {
        {"one byte", [](std::uintmax_t size, std::uintmax_t) { return size - 1; }},
        {"within the last page", [](std::uintmax_t size, std::uintmax_t page) { return size - page / 2; }},
        {"at a page boundary", [](std::uintmax_t size, std::uintmax_t page) { return size - page; }},
        {"half", [](std::uintmax_t size, std::uintmax_t page) { return size / 2 / page * page; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qb::test::TempDir dir;
        const fs::path file = dir.path() / "prefs.sqlite";
        {
            // The block closes the store before the cut, so nothing writes to the file afterwards
            // and the App can take it over.
            Preferences p(file.string(), spdlog::default_logger());
            for (int i = 0; i < 200; ++i) p.setText("key" + std::to_string(i), value(i));
            ASSERT_TRUE(p.save());
            // The newest values sit in the last pages.
            for (int i = 0; i < 200; i += 3) p.setText("key" + std::to_string(i), value(i + 1));
            ASSERT_TRUE(p.save());
        }
        const std::uintmax_t size = fs::file_size(file);
        // 4096 is SQLite's default page size, on which the page arithmetic of the cases relies.
        fs::resize_file(file, c.cutTo(size, 4096));

        auto app = openApp(dir);
        auto& cap = app->captureLog();
        auto& p = app->service<qb::Preferences>();
        int changed = 0, present = 0;
        for (int i = 0; i < 200; ++i) {
            const std::string key = "key" + std::to_string(i);
            // A missing key does not count as changed; only a wrong value does.
            if (!p.has(key)) continue;
            ++present;
            // Every third key was overwritten with its neighbour's value, so "key3" has to hold
            // value(4), 78 times 'e'. Getting value(3) back would be an older save showing
            // through.
            if (p.getText(key) != value(i % 3 == 0 ? i + 1 : i)) ++changed;
        }
        EXPECT_EQ(changed, 0);
        // Stricter than the check above, which would also pass if some of the rows survived
        // unchanged.
        EXPECT_EQ(present, 0) << "a cut file is set aside whole";
        EXPECT_TRUE(fs::exists(dir.path() / "prefs.sqlite.broken"));
        EXPECT_TRUE(cap.contains("kept as"));
    }
}

}  // namespace
