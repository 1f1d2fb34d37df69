#pragma once
// Throwaway folders: an App's store when it was given none, the stores of a simulation's Apps.
// Such a folder is written with hundreds of small files and removed whole, which costs far less
// in memory-backed storage than on a journaled disk. So they go to the machine's memory-backed
// folder when it is there, writable and has room to spare, else to the system's temporary
// folder; TMPDIR, when set, is the user's choice and always wins.
//
// Errors: a folder that cannot be made in the chosen place is made in the system's temporary
// folder instead; when that fails too, makeScratchFolder throws std::filesystem::filesystem_error.
#include <cstdint>
#include <filesystem>
#include <string>

namespace qb {

struct ScratchPlace {
    const char* tmpdir = nullptr;             // the TMPDIR setting, null or empty when unset
    std::filesystem::path memoryFolder;       // the memory-backed folder to prefer
    std::uintmax_t needFree = 1ull << 30;     // free bytes it must have
};

// Where throwaway folders go for these settings.
std::filesystem::path chooseScratchBase(const ScratchPlace& place);
// The place of this machine and process (TMPDIR, /dev/shm), worked out once.
const std::filesystem::path& scratchBase();
// A new empty folder "<prefix>-<random>" under `base` (default: scratchBase()).
std::string makeScratchFolder(const std::string& prefix, const std::filesystem::path& base = {});

}  // namespace qb
