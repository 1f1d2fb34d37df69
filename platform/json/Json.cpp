/*
 * Keeps the error and key path of a JSON read, and wraps the text reader and writer for whole
 * documents.
 */
#include "platform/json/Json.h"

#include <spdlog/spdlog.h>

namespace qb::json {

bool ReadContext::fail(std::string_view what) {
    if (what.empty()) what = "invalid value";
    // The first failure wins; later ones are dropped.
    if (error_.empty()) {
        if (path_.empty()) error_ = std::string(what);
        else error_ = path_ + ": " + std::string(what);
    }
    return false;
}

// Returns the old length, which pop() takes to undo the push: key b on path a gives a.b and mark
// 1.
std::size_t ReadContext::pushKey(std::string_view key) {
    std::size_t mark = path_.size();
    if (!path_.empty()) path_ += '.';
    path_ += key;
    return mark;
}

std::size_t ReadContext::pushIndex(std::size_t index) {
    std::size_t mark = path_.size();
    path_ += '[';
    path_ += std::to_string(index);
    path_ += ']';
    return mark;
}

Result<Json> parse(std::string_view text) { return read<Json>(text); }

std::string writeIndented(const Json& j, int indent) {
    // A negative indent selects compact output, as in writeCompact, so it is raised to 0.
    TextWriter w(indent < 0 ? 0 : indent);
    w.json(j);
    return w.take();
}

std::string writeCompact(const Json& j) {
    TextWriter w(-1);
    w.json(j);
    return w.take();
}

namespace detail {
void logReadFailure(spdlog::logger& log, std::string_view what, const std::string& error) {
    log.error("Can't read {}: {}", what, error);
}
}  // namespace detail

}  // namespace qb::json
