/*
 * Keeps text and integer values in a map in memory and stores them in a small SQLite file. The
 * constructor takes a lock, opens and checks the file and loads its rows; getters and setters then
 * work on values_ alone. Setters note changed keys in dirty_, removeAll sets clearAll_, and save
 * writes those changes, with a checksum over the whole map, in one transaction. A null db_ means
 * no usable file is open, and save then tries to open it again. A damaged file is moved aside and
 * an empty one takes its place.
 */
#include "platform/storage/Preferences.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/runtime/App.h"

namespace qb {

namespace {

// One prepared statement; finalized with the object.
class Statement {
public:
    // A failed prepare leaves stmt_ null, and sqlite3_finalize does nothing on null, so the
    // destructor needs no check.
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    sqlite3_stmt* get() const { return stmt_; }
    bool bindText(int i, std::string_view s) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so s need not outlive this call.
        return sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool bindInt(int i, long long v) { return sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK; }
    int step() { return sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

bool isCorruption(int rc) {
    // Extended codes carry the primary one in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff is 11, SQLITE_CORRUPT.
    rc &= 0xff;  // primary code
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

std::string columnText(sqlite3_stmt* s, int col) {
    // The text is fetched before its length, because the fetch may convert the value and so change
    // the byte count. The length is passed on, so text with zero bytes inside comes back whole;
    // NULL becomes an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    int n = sqlite3_column_bytes(s, col);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// FNV-1a over every value with its key, kind and length, in key order: what the file must give
// back at the next open. SQLite's own checks pass a file cut within its last page, which can
// hand back a changed value; this sum does not.
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
// The multiplication wraps at 64 bits by design. The result is stored in the files, so a change to
// this step or to what checksum feeds it makes open treat existing files as damaged.
void mix(std::uint64_t& h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
}
// The length in front keeps neighbours apart: without it "ab" then "c" would give the same sum as
// "a" then "bc".
void mixSized(std::uint64_t& h, std::string_view s) {
    const std::uint64_t n = s.size();
    mix(h, &n, sizeof n);
    mix(h, s.data(), s.size());
}

// The file's user_version once its values carry a sum; files without it are read as they are and
// get their sum at the next save.
constexpr int kSummedVersion = 1;

}  // namespace

Preferences::Preferences(App& app) : Preferences(app.persistentPath() + "/prefs.sqlite", app.logger()) {}

Preferences::Preferences(std::string filePath, std::shared_ptr<spdlog::logger> log)
    : path_(std::move(filePath)), log_(std::move(log)) {
    // Without the lock the file is not even read: the store starts empty and save refuses.
    if (!lockFile()) return;
    switch (open(true)) {
        case OpenResult::Ok:
            break;
        case OpenResult::Broken:
            // The damaged file is already out of the way, so this second open creates a new one;
            // there are no rows to load.
            if (open(false) != OpenResult::Ok)
                log_->error("Preferences: cannot create {}; values live in memory only", path_);
            break;
        case OpenResult::Failed:
            log_->error("Preferences: cannot open {}; values live in memory only until a save succeeds", path_);
            break;
    }
}

Preferences::~Preferences() {
    // Without a lock descriptor, as when the folder was missing, changes not saved by an explicit
    // save() are dropped here. The lock is released last, after the database is closed, so the
    // next owner does not meet a file still in use.
    if (hasUnsavedChanges() && lockFd_ >= 0) save();
    close();
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool Preferences::lockFile() {
    // A file of its own, because the database may be renamed aside while the lock is held. The
    // lock file stays on disk; the lock itself ends when the descriptor is closed.
    const std::string lockPath = path_ + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
        // No folder yet (it may come later): nothing else can be using the file either.
        return true;
    }
    // Does not wait for the holder. flock ties the lock to this one open, so a second Preferences
    // on the same path within this process is refused as well.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(lockFd_);
    lockFd_ = -1;
    // Not reset here: from now on each save fails early, even once the other holder is gone.
    inUseElsewhere_ = true;
    log_->error("Preferences: {} is in use by another process; values live in memory only and are never saved",
                path_);
    return false;
}

std::uint64_t Preferences::checksum() const {
    std::uint64_t h = kFnvOffset;
    for (const auto& [key, value] : values_) {
        mixSized(h, key);
        if (const auto* text = std::get_if<std::string>(&value)) {
            mix(h, "t", 1);
            mixSized(h, *text);
        } else {
            // Widened to 64 bits, so eight bytes go in whatever the size of int. The "t" or "i"
            // mixed in before the value tells a text from a number.
            const std::int64_t n = std::get<int>(value);
            mix(h, "i", 1);
            mix(h, &n, sizeof n);
        }
    }
    return h;
}

void Preferences::close() {
    // The v2 close accepts statements that are still open and finishes once they are finalized.
    // open needs that: it can close the database while its Statement objects are alive.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Preferences::exec(const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        // SQLite may give no message, so the text for the code stands in. The message is SQLite's
        // memory and has to be freed by sqlite3_free.
        log_->error("Preferences: {} failed on {}: {}", sql, path_, msg ? msg : sqlite3_errstr(rc));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Ok leaves db_ open; Broken and Failed leave it null. Broken means the file was moved aside and a
// second call can create a new one; Failed means the file stays where it is. With loadRows false
// the checks of structure still run, but values_ is left alone and the checksum is not compared.
Preferences::OpenResult Preferences::open(bool loadRows) {
    close();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message and must be closed,
        // so the text is copied out first.
        std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        if (isCorruption(rc)) {
            keepBrokenFileAside(why);
            return OpenResult::Broken;
        }
        log_->error("Preferences: cannot open {}: {}", path_, why);
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Wait up to two seconds for a lock held by another connection before reporting busy.
    sqlite3_busy_timeout(db_, 2000);

    // Every step below reads the file, so a damaged one shows up here and not at a later save.
    // schema: a plain SQL error there means the file holds tables that are not ours.
    auto fail = [&](int code, bool schema = false) {
        std::string why = sqlite3_errmsg(db_);
        if (isCorruption(code) || isCorruption(sqlite3_errcode(db_)) || (schema && (code & 0xff) == SQLITE_ERROR)) {
            keepBrokenFileAside(why);
            return OpenResult::Broken;
        }
        log_->error("Preferences: cannot use {}: {}", path_, why);
        close();
        return OpenResult::Failed;
    };
    for (const char* pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"}) {
        // Called directly and not through exec, so that the code reaches fail, which decides
        // between Broken and Failed.
        rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    {
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return fail(sqlite3_errcode(db_));
        rc = check.step();
        if (rc != SQLITE_ROW) return fail(rc);
        // A sound file gives the single row "ok"; otherwise the rows describe problems, and the
        // first is enough to reject the file.
        std::string verdict = columnText(check.get(), 0);
        if (verdict != "ok") {
            std::replace(verdict.begin(), verdict.end(), '\n', ' ');
            keepBrokenFileAside("integrity check: " + verdict);
            return OpenResult::Broken;
        }
    }
    // The value column has no declared type, so each row keeps the kind it was stored with.
    rc = sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, true);
    // Prepared even when no rows are loaded: CREATE TABLE IF NOT EXISTS accepts a table of that
    // name with other columns, and this is where a missing key or value column shows up.
    Statement all(db_, "SELECT key, value FROM prefs");
    if (!all.ok()) return fail(sqlite3_errcode(db_), true);
    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS prefs_sum (id INTEGER PRIMARY KEY CHECK (id = 0), sum INTEGER NOT NULL)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, true);
    if (!loadRows) return OpenResult::Ok;

    while ((rc = all.step()) == SQLITE_ROW) {
        std::string key = columnText(all.get(), 0);
        switch (sqlite3_column_type(all.get(), 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(all.get(), 1);
                // SQLite integers have 64 bits: 3000000000 does not fit a 32-bit int and is
                // skipped, not cut to a wrong number.
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                    log_->warn("Preferences: integer of a key in {} is out of range; ignored", path_);
                    break;
                }
                values_[key] = static_cast<int>(v);
                break;
            }
            case SQLITE_TEXT:
                values_[key] = columnText(all.get(), 1);
                break;
            default:
                log_->warn("Preferences: a key in {} holds neither text nor an integer; ignored", path_);
                break;
        }
    }
    if (rc != SQLITE_DONE) {
        // Drops the rows read before the error, so no half-loaded map is left.
        values_.clear();
        return fail(rc);
    }
    int version = 0;
    {
        // A newly created file reports 0 here and so skips the comparison below.
        Statement v(db_, "PRAGMA user_version");
        if (!v.ok() || v.step() != SQLITE_ROW) return fail(sqlite3_errcode(db_));
        version = sqlite3_column_int(v.get(), 0);
    }
    if (version >= kSummedVersion) {
        Statement sum(db_, "SELECT sum FROM prefs_sum WHERE id = 0");
        const bool found = sum.ok() && sum.step() == SQLITE_ROW;
        // Compared after the loop, since checksum runs over the loaded values_. The stored number
        // is signed; the cast back restores sums of 2^63 and above, which were saved as negative
        // numbers.
        if (!found || static_cast<std::uint64_t>(sqlite3_column_int64(sum.get(), 0)) != checksum()) {
            values_.clear();
            keepBrokenFileAside(found ? "the values do not match their checksum" : "the checksum is missing");
            return OpenResult::Broken;
        }
    }
    return OpenResult::Ok;
}

void Preferences::keepBrokenFileAside(const std::string& reason) {
    // Closed first, so that SQLite no longer uses the files while they are renamed.
    close();
    // An integrity report can run to thousands of lines; its first one says enough.
    std::string why = reason.substr(0, reason.find('\n'));
    if (why.size() > 200) why.resize(200);
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string broken = path_ + ".broken";
    // Replaces a ".broken" file from an earlier time, so only the latest one is kept.
    fs::rename(path_, broken, ec);
    if (ec) {
        log_->error("Preferences: {} is unreadable ({}) and could not be moved aside ({}); starting empty", path_,
                    why, ec.message());
        // If it cannot be moved it is deleted, since the next open would otherwise meet the same
        // damaged file.
        fs::remove(path_, ec);
    } else {
        log_->error("Preferences: {} is unreadable ({}); kept as {}, starting empty", path_, why, broken);
    }
    // A journal left beside the old file belongs to it; next to a new file it would be replayed.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::string side = path_ + suffix;
        if (!fs::exists(side, ec)) continue;
        fs::rename(side, broken + suffix, ec);
        if (ec) fs::remove(side, ec);
    }
}

// Notes only the key; save looks up the value later. Several changes to one key thus cost one
// write of the latest value.
void Preferences::touch(std::string_view key) { dirty_.emplace(key); }

void Preferences::setText(std::string_view key, std::string_view value) {
    // A key that held an integer is overwritten and becomes text; setInt does the same the other
    // way round.
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else {
        // The same value again changes nothing on disk: no write at the next save.
        if (auto* s = std::get_if<std::string>(&it->second); s && *s == value) return;
        it->second = std::string(value);
    }
    touch(key);
}

std::string Preferences::getText(std::string_view key, std::string_view fallback) const {
    // Nothing is converted: a key that holds an integer gives the fallback here, just as a text
    // does in getInt.
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

void Preferences::setInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        if (auto* i = std::get_if<int>(&it->second); i && *i == value) return;
        it->second = value;
    }
    touch(key);
}

int Preferences::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

bool Preferences::has(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::remove(std::string_view key) {
    auto it = values_.find(key);
    // An absent key needs no write. An erased one is noted in dirty_ but missing from values_,
    // which save reads as a delete.
    if (it == values_.end()) return;
    values_.erase(it);
    touch(key);
}

void Preferences::removeAll() {
    values_.clear();
    // One wipe covers the earlier changes. Keys set after this call enter dirty_ again, and save
    // writes them after the wipe.
    dirty_.clear();
    clearAll_ = true;
}

// Either all changes reach the file or none do. After a failure dirty_ and clearAll_ still hold
// the pending work, so a later call tries again.
bool Preferences::save() {
    if (inUseElsewhere_) {
        log_->error("Preferences: not saved, {} is in use by another process", path_);
        return false;
    }
    if (!hasUnsavedChanges()) return true;
    // lockFile also returns true when the lock file cannot be created; in that case the open below
    // decides.
    if (lockFd_ < 0 && !lockFile()) return false;  // the folder was missing when the store opened
    if (!db_) {
        OpenResult r = open(false);
        if (r == OpenResult::Broken) {
            // A new, empty file: every value has to go in, not only the changed ones.
            r = open(false);
            // Done before r is checked: if the second open fails too, the next save still knows
            // that every value must go in. Keys noted for deletion stay in dirty_ and just match
            // no row.
            for (const auto& entry : values_) dirty_.insert(entry.first);
            clearAll_ = false;
        }
        if (r != OpenResult::Ok) {
            log_->error("Preferences: not saved, {} cannot be opened", path_);
            return false;
        }
    }
    auto rollback = [&](const char* what) {
        // Logged before the ROLLBACK, which would replace SQLite's message with its own.
        log_->error("Preferences: saving to {} failed at {}: {}", path_, what, sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock at the start, so a busy file is reported here, after the busy
    // timeout, and not halfway through the writes.
    if (!exec("BEGIN IMMEDIATE")) return false;
    if (clearAll_) {
        Statement wipe(db_, "DELETE FROM prefs");
        if (!wipe.ok() || wipe.step() != SQLITE_DONE) return rollback("clear");
    }
    Statement put(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)");
    Statement del(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!put.ok() || !del.ok()) return rollback("prepare");
    for (const auto& key : dirty_) {
        auto it = values_.find(key);
        // A changed key with no value left was removed, so its row is deleted; otherwise the row
        // is inserted or replaced.
        Statement& s = it == values_.end() ? del : put;
        // Both statements serve many keys, and SQLite refuses new bindings on a statement that was
        // stepped and not reset.
        sqlite3_reset(s.get());
        sqlite3_clear_bindings(s.get());
        bool bound = s.bindText(1, key);
        if (it != values_.end()) {
            if (auto* text = std::get_if<std::string>(&it->second)) bound = bound && s.bindText(2, *text);
            else bound = bound && s.bindInt(2, std::get<int>(it->second));
        }
        if (!bound || s.step() != SQLITE_DONE) return rollback("write");
    }
    {
        // Written in the same transaction as the values, so a crash cannot leave new values beside
        // an old sum. The fixed id 0 keeps the table at one row.
        Statement sum(db_, "INSERT OR REPLACE INTO prefs_sum (id, sum) VALUES (0, ?1)");
        if (!sum.ok() || !sum.bindInt(1, static_cast<long long>(checksum())) || sum.step() != SQLITE_DONE)
            return rollback("checksum");
    }
    // Part of the transaction too, so a rollback restores the old version. The 1 must stay equal
    // to kSummedVersion, which open compares it with.
    if (!exec("PRAGMA user_version = 1")) return rollback("version");
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback("commit");
    // Cleared only after the commit succeeded; any earlier and a failed save would forget its
    // changes.
    dirty_.clear();
    clearAll_ = false;
    return true;
}


}  // namespace qb
