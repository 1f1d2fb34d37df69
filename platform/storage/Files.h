#pragma once
// Files and folders, mostly under the App's persistent folder. Paths are "/"-separated texts;
// a relative path is taken under root() (the persistent folder).
//
//   auto& f = app.service<Files>();
//   std::string dir = qb::Files::join(f.root(), "UpdateData");
//   f.createFolders(dir);
//   f.writeText(qb::Files::join(dir, "api_json"), text);   // replaces the file whole or not at all
//   if (auto t = f.readText(qb::Files::join(dir, "api_json"))) use(*t);
//
// Nothing here throws: every failure returns false / nullopt / an empty list and is logged.
// Whole-file writes go to a temporary file in the same folder that is renamed over the target
// once it is complete and flushed, so a failed or interrupted write leaves the old file whole.
// The folder must exist (createFolders makes it). Temporary files are named ".qbtmp-..." and
// listings skip them. Building a path from an outside name: check it with isSafePathSegment.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>

namespace qb {

class App;

// True when name can be one path segment: not empty, not "." or "..", and without "/", "\",
// or control characters.
bool isSafePathSegment(std::string_view name);

// What tells one version of a file from another without reading it: any change of a file sets
// its change time to the clock's present, which no one can set back. The clock the file system
// takes those times from is coarse (a few milliseconds), so a change in the same tick as the
// look may keep the stamp: a stamp is `settled` only when the file's last change was well before
// the look, and only a settled stamp tells that an equal later one is the same file unchanged.
struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool settled = false;
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs;
    }
};

class Files {
public:
    // root: the App's persistent folder. Temp files an earlier process left there (a crash in
    // the middle of a write) are removed: one process at a time owns the folder.
    explicit Files(App& app);
    Files(std::string root, std::shared_ptr<spdlog::logger> log);

    const std::string& root() const { return root_; }
    // Whether whole-file writes are flushed to the disk before the rename (the App's choice;
    // true for a Files made from a root). Either way a write replaces the file whole or not at all.
    bool durable() const { return durable_; }
    // "a" + "b" -> "a/b", with exactly one "/" between (either side may bring it).
    static std::string join(std::string_view a, std::string_view b);

    bool writeText(std::string_view path, std::string_view text) const;
    bool writeBytes(std::string_view path, std::span<const std::uint8_t> bytes) const;
    std::optional<std::string> readText(std::string_view path) const;
    std::optional<std::vector<std::uint8_t>> readBytes(std::string_view path) const;

    // The stamp of a regular file, or none (no such file, or not a file). Not logged.
    std::optional<FileStamp> stamp(std::string_view path) const;

    bool exists(std::string_view path) const;  // a file or a folder
    bool fileExists(std::string_view path) const;
    bool folderExists(std::string_view path) const;
    // Names (not paths) of the files / folders directly in a folder, sorted bytewise.
    std::vector<std::string> listFiles(std::string_view folder) const;
    std::vector<std::string> listFolders(std::string_view folder) const;

    // Removes every ".qbtmp-" file under root(); how many were removed.
    std::size_t removeLeftoverTemps() const;

    bool createFolders(std::string_view path) const;  // with every missing parent; true if it exists after
    bool deleteFile(std::string_view path) const;     // true when no file is left there
    bool deleteTree(std::string_view path) const;     // a folder with all it holds, or a file
    bool isReadOnly(std::string_view path) const;     // the owner may not write it
    bool clearReadOnly(std::string_view path) const;  // gives the owner write permission

    // The path as used on disk: relative paths under root().
    std::string resolve(std::string_view path) const;

private:
    bool writeWhole(std::string_view path, const char* data, std::size_t size) const;
    template <class Container>
    std::optional<Container> readAll(std::string_view path) const;
    std::vector<std::string> list(std::string_view folder, bool folders) const;

    std::string root_;
    std::shared_ptr<spdlog::logger> log_;
    bool durable_ = true;
};

}  // namespace qb
