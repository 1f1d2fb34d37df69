/*
 * Reads, writes, lists and deletes files on a POSIX file system, reporting failures through return
 * values and, for most calls, a log line. A path first goes through resolve, which puts a relative
 * one under root_. Both write calls end in writeWhole, which fills a temporary file and renames it
 * over the target; both read calls end in readAll. The temporary names share one prefix, by which
 * list hides them and removeLeftoverTemps finds the ones a crash left behind. After construction
 * the methods change no member, and what they share between objects is the counter and nonce that
 * keep temporary names apart.
 */
#include "platform/storage/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/App.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

// Used by writeWhole to name, by list to hide and by removeLeftoverTemps to delete, so the three
// must agree. A regular file of the App's own with such a name would be hidden and then deleted at
// the next start.
constexpr std::string_view kTempPrefix = ".qbtmp-";

std::string errnoText(int e) { return std::strerror(e); }

// write may take only part of the data: if 4096 of 10000 bytes go in, the next round offers the
// remaining 5904. A size of 0 succeeds at once, which is how an empty file is written. err is set
// only when the result is false.
bool writeAll(int fd, const char* data, std::size_t size, int& err) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal came before any byte was taken, so the same call is simply repeated.
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a finished rename survive a power cut; a failure here loses nothing already written.
void syncFolder(const fs::path& folder) {
    // A rename changes the folder's entries, not the file, so the folder itself has to be flushed.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Fixed for the life of the process, different between processes that share a pid.
const std::string& processNonce() {
    // A local static is set up once, even when several threads make their first call together.
    static const std::string nonce = [] {
        std::random_device rd;
        // Two 32-bit numbers at eight hex digits each, padded with zeros (0x1f gives 0000001f),
        // make 16 characters; the 17th holds the closing zero.
        char buf[17];
        std::snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
        return std::string(buf);
    }();
    return nonce;
}

}  // namespace

bool isSafePathSegment(std::string_view name) {
    // Only the whole names "." and ".." are refused; "a..b" passes.
    if (name.empty() || name == "." || name == "..") return false;
    // Unsigned, because bytes of 0x80 and above would be negative in a signed char: 0xC3, the
    // first byte of a UTF-8 "é", would be -61 and fail the test against 0x20.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// The delegated constructor sets root_ and log_ first, since removeLeftoverTemps needs both.
Files::Files(App& app) : Files(app.persistentPath(), app.logger()) {
    durable_ = app.durableFiles();
    removeLeftoverTemps();
}

// Paths are collected first and deleted after the walk, so the folders do not change under the
// iterator. A missing root gives 0, and an error during the walk ends it, but what was found until
// then is still removed.
std::size_t Files::removeLeftoverTemps() const {
    std::error_code ec;
    std::vector<fs::path> leftovers;
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec: an entry whose type cannot be read is passed over and does not end
        // the walk.
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) && it->path().filename().string().starts_with(kTempPrefix))
            leftovers.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const auto& path : leftovers) {
        if (fs::remove(path, ec)) ++removed;
    }
    if (removed > 0) log_->warn("Files: removed {} unfinished temporary file(s) under {}", removed, root_);
    return removed;
}

Files::Files(std::string root, std::shared_ptr<spdlog::logger> log) : root_(std::move(root)), log_(std::move(log)) {}

std::string Files::join(std::string_view a, std::string_view b) {
    // An empty side returns the other unchanged, which also keeps back() and front() below off
    // empty text.
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    bool slashA = out.back() == '/';
    bool slashB = b.front() == '/';
    // "a/" and "/b" drop one slash, "a" and "b" gain one, and with a slash on one side only
    // nothing changes: all three give "a/b".
    if (slashA && slashB) b.remove_prefix(1);
    else if (!slashA && !slashB) out += '/';
    out += b;
    return out;
}

// An empty path gives root_ itself. With an empty root_ a relative path stays relative to the
// working folder of the process.
std::string Files::resolve(std::string_view path) const {
    if (path.starts_with('/') || root_.empty()) return std::string(path);
    return join(root_, path);
}

bool Files::writeText(std::string_view path, std::string_view text) const {
    return writeWhole(path, text.data(), text.size());
}

bool Files::writeBytes(std::string_view path, std::span<const std::uint8_t> bytes) const {
    return writeWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The order is what keeps the old file whole: write, flush, close, rename, then flush the folder.
// The temporary file sits in the target's folder because rename cannot cross file systems. The
// target becomes a new file, so it gets fresh permissions (0666 less the umask), and a link at
// that path is replaced, not followed.
bool Files::writeWhole(std::string_view pathText, const char* data, std::size_t size) const {
    // Shared by every Files object in the process and atomic, so writes on several threads draw
    // different names.
    static std::atomic<unsigned> counter{0};
    const fs::path target = resolve(pathText);
    // Catches paths such as "sub/", which end in a slash and leave nothing to rename to.
    if (!target.has_filename()) {
        log_->error("Files: cannot write {}: not a file name", target.string());
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        log_->error("Files: cannot write {}: a folder is in the way", target.string());
        return false;
    }
    fs::path folder = target.parent_path();
    // A bare name has no parent part; "." gives syncFolder something it can open.
    if (folder.empty()) folder = ".";
    // A crashed process may have left a temp file under a name this one would build again (a
    // reused pid): the name carries a per-process nonce, and a taken name is passed over.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = folder / (std::string(kTempPrefix) + std::to_string(::getpid()) + "-" + processNonce() + "-" +
                         std::to_string(counter++));
        // O_EXCL makes the open fail with EEXIST instead of reusing an existing file. Only that
        // error is worth another name; others, such as a missing folder, end the loop at once.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        log_->error("Files: cannot write {}: {}", target.string(), errnoText(errno));
        return false;
    }
    int err = 0;
    bool ok = writeAll(fd, data, size, err);
    // Flushed before the rename: otherwise a power cut could leave the new name pointing at data
    // that never reached the disk.
    if (ok && durable_ && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    // close may report a delayed write error, so it counts as a failure too. It stands first in
    // the condition so that the descriptor is closed even when an earlier step failed, and err
    // then keeps that earlier reason.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        log_->error("Files: cannot write {}: {}; the old file is unchanged", target.string(), errnoText(err));
        return false;
    }
    if (durable_) syncFolder(folder);
    return true;
}

namespace {

// Reads a whole file into out in as few reads as its size allows; false with errno's reason.
template <class Container>
bool readWhole(const std::string& path, Container& out, int& err, bool& opened) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Lets readAll tell a file that could not be opened from one that failed while being read.
    opened = fd >= 0;
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st {};
    // Only a first guess. Files that report no size, such as those under /proc, start with a
    // one-byte buffer that doubles as it fills.
    std::size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // One byte more than the size: a file that grew since the look is read to its end too.
    out.resize(size + 1);
    std::size_t used = 0;
    // Only a read of 0 bytes ends the loop. A 100-byte file gets a 101-byte buffer: the first read
    // usually fills 100, the second finds the end, and nothing is resized on the way.
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(used);
    return true;
}

}  // namespace

// Defined here and not in the header, so it can be used only in this source file, by readText and
// readBytes.
template <class Container>
std::optional<Container> Files::readAll(std::string_view pathText) const {
    const std::string path = resolve(pathText);
    std::error_code ec;
    // A missing file is a warning, since callers may probe for one; something else at the path is
    // an error.
    if (!fs::is_regular_file(path, ec)) {
        if (fs::exists(path, ec)) log_->error("Files: cannot read {}: not a file", path);
        else log_->warn("Files: cannot read {}: no such file", path);
        return std::nullopt;
    }
    Container out;
    int err = 0;
    bool opened = false;
    if (!readWhole(path, out, err, opened)) {
        if (!opened) log_->error("Files: cannot read {}: {}", path, errnoText(err));
        else log_->error("Files: reading {} failed", path);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> Files::readText(std::string_view path) const { return readAll<std::string>(path); }

std::optional<std::vector<std::uint8_t>> Files::readBytes(std::string_view path) const {
    return readAll<std::vector<std::uint8_t>>(path);
}

// An error during the look, such as a parent folder that may not be searched, counts as not there,
// without a log line. Links are followed, so one that leads nowhere gives false.
bool Files::exists(std::string_view path) const {
    std::error_code ec;
    return fs::exists(resolve(path), ec);
}

bool Files::fileExists(std::string_view path) const {
    std::error_code ec;
    return fs::is_regular_file(resolve(path), ec);
}

std::optional<FileStamp> Files::stamp(std::string_view path) const {
    struct stat st {};
    if (::stat(resolve(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedNs = ns(st.st_mtim);
    s.changedNs = ns(st.st_ctim);
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Far more than the file system clock's tick.
    constexpr std::int64_t kSettleNs = 100'000'000;
    // The later of both times decides. A change 50 ms before the look leaves the stamp unsettled,
    // one 150 ms before settles it; a modification time set in the future keeps it unsettled.
    s.settled = std::max(s.modifiedNs, s.changedNs) < ns(now) - kSettleNs;
    return s;
}

bool Files::folderExists(std::string_view path) const {
    std::error_code ec;
    return fs::is_directory(resolve(path), ec);
}

// Links are followed, so a link to a folder is listed as a folder. Entries that are neither folder
// nor regular file, such as sockets, appear in neither list. An error midway still returns the
// names read so far.
std::vector<std::string> Files::list(std::string_view folderText, bool folders) const {
    const std::string folder = resolve(folderText);
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        log_->warn("Files: cannot list {}: {}", folder, ec.message());
        return out;
    }
    for (; it != end; it.increment(ec)) {
        std::error_code typeEc;
        bool isFolder = it->is_directory(typeEc);
        bool isFile = !isFolder && it->is_regular_file(typeEc);
        std::string name = it->path().filename().string();
        if (folders ? isFolder : (isFile && !name.starts_with(kTempPrefix))) out.push_back(std::move(name));
    }
    if (ec) log_->warn("Files: listing {} stopped early: {}", folder, ec.message());
    // The file system gives no fixed order. Bytewise means "Zoo" comes before "apple".
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Files::listFiles(std::string_view folder) const { return list(folder, false); }

std::vector<std::string> Files::listFolders(std::string_view folder) const { return list(folder, true); }

bool Files::createFolders(std::string_view pathText) const {
    const std::string path = resolve(pathText);
    std::error_code ec;
    // Mostly the folder is there already: one look instead of one per parent.
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    // The look afterwards decides, not create_directories' error: a folder that someone else made
    // in the meantime is a success.
    std::error_code isEc;
    if (fs::is_directory(path, isEc)) return true;
    log_->error("Files: cannot create folder {}: {}", path, ec ? ec.message() : std::string("a file is in the way"));
    return false;
}

bool Files::deleteFile(std::string_view pathText) const {
    const std::string path = resolve(pathText);
    std::error_code ec;
    // Looks at a link itself and not at its target: a link that leads nowhere is still removed,
    // and a link to a folder goes without touching the folder.
    auto st = fs::symlink_status(path, ec);
    if (!fs::exists(st)) return true;
    if (fs::is_directory(st)) {
        log_->error("Files: cannot delete {}: it is a folder", path);
        return false;
    }
    // False without an error means the file vanished since the look, which is the state asked for.
    if (!fs::remove(path, ec) && ec) {
        log_->error("Files: cannot delete {}: {}", path, ec.message());
        return false;
    }
    return true;
}

bool Files::deleteTree(std::string_view pathText) const {
    const std::string path = resolve(pathText);
    std::error_code ec;
    // A path that does not exist is no error here, so the result is true. Links inside the tree
    // are removed, not followed.
    fs::remove_all(path, ec);
    if (ec) {
        log_->error("Files: cannot delete {}: {}", path, ec.message());
        return false;
    }
    return true;
}

// Looks at the owner's write bit alone, and a path that cannot be looked at counts as not
// read-only.
bool Files::isReadOnly(std::string_view pathText) const {
    struct stat st {};
    if (::stat(resolve(pathText).c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0;
}

bool Files::clearReadOnly(std::string_view pathText) const {
    const std::string path = resolve(pathText);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        log_->error("Files: cannot make {} writable: {}", path, errnoText(errno));
        return false;
    }
    if (st.st_mode & S_IWUSR) return true;
    // The mask drops the file type and keeps the permission bits: 0100444 becomes 0444, and with
    // the owner's write bit 0644.
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        log_->error("Files: cannot make {} writable: {}", path, errnoText(errno));
        return false;
    }
    return true;
}


}  // namespace qb
