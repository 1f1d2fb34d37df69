/*
 * Picks a place for temporary folders and makes them there under fresh names. The base is TMPDIR
 * if set, else a memory-backed folder with enough room, else the system's temp folder; when a
 * folder cannot be made in its base, the system's temp folder is tried before giving up with an
 * exception.
 */
#include "platform/runtime/ScratchFolder.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <system_error>

namespace qb {

namespace fs = std::filesystem;

namespace {
constexpr long kMemoryBacked = 0x01021994;  // the kernel's mark of a memory-backed file system

bool roomyMemoryFolder(const fs::path& folder, std::uintmax_t needFree) {
    struct statfs s {};
    if (folder.empty() || ::statfs(folder.c_str(), &s) != 0) return false;
    if (static_cast<long>(s.f_type) != kMemoryBacked) return false;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    // Free blocks times block size: 1000 blocks of 4096 bytes give 4096000 bytes.
    return static_cast<std::uintmax_t>(s.f_bavail) * static_cast<std::uintmax_t>(s.f_bsize) >= needFree;
}

fs::path systemTemp() {
    std::error_code ec;
    auto p = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : p;
}

bool makeUnder(const fs::path& base, const std::string& prefix, std::string& made) {
    thread_local std::mt19937_64 names{std::random_device{}()};
    for (int attempt = 0; attempt < 64; ++attempt) {
        fs::path p = base / (prefix + "-" + std::to_string(names()));
        std::error_code ec;
        // True only when this call made the folder, so two callers do not end up sharing one. A
        // directory that already exists gives false with no error and leads to a new name.
        if (fs::create_directory(p, ec)) {
            made = p.string();
            return true;
        }
        // Only a name taken is worth another try; anything else fails the same way again.
        if (ec && ec != std::errc::file_exists) return false;
    }
    return false;
}
}  // namespace

fs::path chooseScratchBase(const ScratchPlace& place) {
    if (place.tmpdir && *place.tmpdir) return place.tmpdir;
    if (roomyMemoryFolder(place.memoryFolder, place.needFree)) return place.memoryFolder;
    return systemTemp();
}

const fs::path& scratchBase() {
    // Chosen once per process; a later change of TMPDIR has no effect.
    static const fs::path base = chooseScratchBase({std::getenv("TMPDIR"), "/dev/shm"});
    return base;
}

std::string makeScratchFolder(const std::string& prefix, const fs::path& base) {
    // The prefix names one folder: anything but a plain name character is replaced.
    std::string name = prefix;
    // For example, "a/b c" becomes "a_b_c".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    std::string made;
    if (makeUnder(base.empty() ? scratchBase() : base, name, made)) return made;
    if (makeUnder(systemTemp(), name, made)) return made;
    throw fs::filesystem_error("cannot make a scratch folder", systemTemp(),
                               std::make_error_code(std::errc::io_error));
}

}  // namespace qb
