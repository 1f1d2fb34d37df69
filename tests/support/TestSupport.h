#pragma once
// Small helpers shared by the tests.
#include <filesystem>
#include <string>

namespace qb::test {

// A fresh folder under the system's temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A whole file's bytes ("" when it cannot be read), and a whole file written, folders made.
std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

// The shared test data folder (JSONTestSuite and the like).
std::filesystem::path testdataDir();
// The repository's root folder.
std::filesystem::path sourceDir();
// The build folder (programs built beside the tests).
std::filesystem::path binaryDir();

}  // namespace qb::test
