#include "tests/support/TestSupport.h"

#include <random>
#include <system_error>

namespace qb::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("qb-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path testdataDir() { return QB_TESTDATA_DIR; }
std::filesystem::path sourceDir() { return QB_SOURCE_DIR; }
std::filesystem::path binaryDir() { return QB_BINARY_DIR; }

}  // namespace qb::test
