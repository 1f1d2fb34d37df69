#pragma once
// The App's preferences: named text and integer values kept in one SQLite file,
// <persistent folder>/prefs.sqlite.
//
//   auto& p = app.service<Preferences>();
//   p.setText("SelectedLanguagePrefs", "en");
//   p.setInt("LastUserNum", p.getInt("LastUserNum") + 1);
//   p.save();                                 // on disk now; survives a crash from here on
//
// Changes take effect in memory at once; save() commits every change since the last save in one
// transaction (synchronous=FULL), so a crash loses at most what was changed after it. Setting a
// key to the value it holds is no change: a save with nothing else changed writes nothing. A clean
// shutdown (the destructor) saves what is pending. A key holds either a text or an integer: the
// getter of the other kind returns its fallback, and setting the other kind replaces the value.
// An unreadable or corrupt file is logged, kept aside as prefs.sqlite.broken, and the store
// starts empty; every save stores a checksum of all values, so a file cut or damaged in a way
// SQLite's own checks miss is found too. Keys and values only ever reach SQL as bound parameters.
// One owner at a time: the file is locked (prefs.sqlite.lock) while a store has it open; a second
// store on the same file, in this process or another, logs an error, keeps its values in memory
// and refuses every save, so two writers never lose each other's updates.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include <spdlog/logger.h>

struct sqlite3;

namespace qb {

class App;

class Preferences {
public:
    explicit Preferences(App& app);
    Preferences(std::string filePath, std::shared_ptr<spdlog::logger> log);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    void setText(std::string_view key, std::string_view value);
    std::string getText(std::string_view key, std::string_view fallback = {}) const;
    void setInt(std::string_view key, int value);
    int getInt(std::string_view key, int fallback = 0) const;
    bool has(std::string_view key) const;
    void remove(std::string_view key);
    void removeAll();

    // Commits the changes since the last save; false (and logged) when the file could not be
    // written, in which case the changes stay pending for the next save.
    bool save();
    bool hasUnsavedChanges() const { return clearAll_ || !dirty_.empty(); }
    // Another store holds the file: nothing of this one is ever saved.
    bool inUseElsewhere() const { return inUseElsewhere_; }
    const std::string& filePath() const { return path_; }

private:
    using Value = std::variant<std::string, int>;
    enum class OpenResult { Ok, Broken, Failed };

    OpenResult open(bool loadRows);
    void close();
    void keepBrokenFileAside(const std::string& why);
    bool exec(const char* sql);
    void touch(std::string_view key);
    bool lockFile();
    std::uint64_t checksum() const;

    std::string path_;
    std::shared_ptr<spdlog::logger> log_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;  // keys set or removed since the last save
    bool clearAll_ = false;                     // removeAll since the last save
    int lockFd_ = -1;
    bool inUseElsewhere_ = false;
};

}  // namespace qb
