#pragma once
// The path of a request, checked before it names anything on disk.
//
// Works on the decoded path (percent escapes already undone, so "%2e%2e" arrives as ".."):
// it must start with "/", hold no control character or backslash, no empty segment (a "//"
// would make the rest an absolute path when joined) and no "." or ".." segment. A trailing "/"
// is kept as an empty last segment, which names no file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class RequestPath {
public:
    static RequestPath parse(std::string_view decodedPath);

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }  // empty when ok
    const std::vector<std::string>& segments() const { return segments_; }
    bool endsWithSlash() const { return !segments_.empty() && segments_.back().empty(); }

    // The regular file these segments name under root (canonical), or none: missing, not a
    // regular file, or outside root once links are followed.
    std::optional<std::filesystem::path> resolve(const std::filesystem::path& canonicalRoot) const;

private:
    std::vector<std::string> segments_;
    std::string why_;
};

// True when `p` is `dir` or lies below it; both canonical.
bool isWithin(const std::filesystem::path& p, const std::filesystem::path& dir);

}  // namespace qb
