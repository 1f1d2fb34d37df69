/*
 * Gives tests a scratch folder tied to an object's lifetime, whole-file byte reads and writes, and
 * folder paths fixed at compile time by macros.
 */
#include "tests/support/TestSupport.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/runtime/ScratchFolder.h"

namespace qb::test {

TempDir::TempDir() : path_(makeScratchFolder("qb-test")) {}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a filesystem error from being thrown out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    // The temporary stream flushes and closes when this statement ends.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::filesystem::path testdataDir() { return QB_TESTDATA_DIR; }
std::filesystem::path sourceDir() { return QB_SOURCE_DIR; }
std::filesystem::path binaryDir() { return QB_BINARY_DIR; }

}  // namespace qb::test
