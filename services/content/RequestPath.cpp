/*
 * Splits a decoded request path into checked segments and maps them to a regular file under a root
 * folder. A failed check leaves its reason in why_, which makes ok() false and keeps resolve()
 * from touching the disk.
 */
#include "services/content/RequestPath.h"

#include <system_error>

namespace qb {

RequestPath RequestPath::parse(std::string_view path) {
    RequestPath r;
    if (path.empty() || path.front() != '/') {
        r.why_ = "not an absolute path";
        return r;
    }
    for (char c : path) {
        // Bytes from 0x80 up would be negative where char is signed and would count as control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            r.why_ = "control character in path";
            return r;
        }
        if (c == '\\') {
            r.why_ = "backslash in path";
            return r;
        }
    }
    std::string_view rest = path.substr(1);
    for (;;) {
        const size_t slash = rest.find('/');
        // "/media/a.png" gives "media" and "a.png"; "/a/" gives "a" and an empty last segment.
        std::string_view seg = rest.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        if (seg == "." || seg == "..") {
            r.why_ = "dot segment in path";
            return r;
        }
        if (seg.empty() && !last) {
            r.why_ = "empty segment in path";
            return r;
        }
        r.segments_.emplace_back(seg);
        if (last) break;
        rest = rest.substr(slash + 1);
    }
    return r;
}

// Compares whole path elements, not characters, so "/srv/content2" is not within "/srv/content".
bool isWithin(const std::filesystem::path& p, const std::filesystem::path& dir) {
    auto pi = p.begin();
    for (auto di = dir.begin(); di != dir.end(); ++di, ++pi) {
        if (di->empty() && std::next(di) == dir.end()) break;  // "dir/" ends in an empty element
        if (pi == p.end() || *pi != *di) return false;
    }
    return true;
}

std::optional<std::filesystem::path> RequestPath::resolve(const std::filesystem::path& root) const {
    if (!ok() || segments_.empty() || endsWithSlash()) return std::nullopt;
    std::filesystem::path p = root;
    for (const auto& s : segments_) p /= s;  // checked above: none is empty, "." or ".."
    std::error_code ec;
    // Links are followed before the comparison with root, so a link inside root that leads out of
    // it is refused.
    auto real = std::filesystem::canonical(p, ec);
    if (ec || !isWithin(real, root)) return std::nullopt;
    if (!std::filesystem::is_regular_file(real, ec) || ec) return std::nullopt;
    return real;
}

}  // namespace qb
