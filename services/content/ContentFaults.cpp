/*
 * Keeps a table from path pattern to fault, guarded by one mutex, and finds the fault for a
 * requested path. An exact entry wins; otherwise the longest matching prefix pattern does. Lookups
 * and listings return copies, so callers hold nothing that a later change could invalidate.
 * Parsing JSON only fills a list and leaves the table alone.
 */
#include "services/content/ContentFaults.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace qb {

// An existing entry for the same pattern is replaced whole, not merged.
void ContentFaults::set(std::string pattern, ContentFault fault) {
    std::lock_guard lock(mutex_);
    faults_[std::move(pattern)] = fault;
}

void ContentFaults::clear(const std::string& pattern) {
    std::lock_guard lock(mutex_);
    faults_.erase(pattern);
}

void ContentFaults::clearAll() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<ContentFault> ContentFaults::match(std::string_view path) const {
    std::lock_guard lock(mutex_);
    if (auto it = faults_.find(path); it != faults_.end()) return it->second;
    const ContentFault* best = nullptr;
    size_t bestLen = 0;
    for (const auto& [pattern, fault] : faults_) {
        if (pattern.empty() || pattern.back() != '*') continue;
        std::string_view prefix(pattern.data(), pattern.size() - 1);
        if (path.starts_with(prefix) && (!best || prefix.size() >= bestLen)) {
            best = &fault;
            bestLen = prefix.size();
        }
    }
    if (best) return *best;
    return std::nullopt;
}

std::vector<ContentFaults::Entry> ContentFaults::list() const {
    std::lock_guard lock(mutex_);
    return {faults_.begin(), faults_.end()};
}

// All or nothing: out is replaced only when the whole text is valid. The first problem ends the
// parsing with a message in error and leaves out untouched. An empty object is valid and gives an
// empty list.
bool ContentFaults::parseJson(std::string_view text, std::vector<Entry>& out, std::string& error) {
    using nlohmann::json;
    // With exceptions switched off, broken text gives a discarded value, which is tested next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "faults: not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = "faults: expected an object of path -> fault";
        return false;
    }
    std::vector<Entry> parsed;
    for (const auto& [pattern, spec] : doc.items()) {
        if (pattern.empty() || (pattern.front() != '/' && pattern != "*")) {
            error = "faults: pattern \"" + pattern + "\" must start with \"/\" or be \"*\"";
            return false;
        }
        if (!spec.is_object()) {
            error = "faults: \"" + pattern + "\" must map to an object";
            return false;
        }
        // Settings the text does not name keep the defaults of ContentFault.
        ContentFault f;
        for (const auto& [key, v] : spec.items()) {
            const std::string where = "faults: \"" + pattern + "\"." + key;
            if (key == "delaySeconds") {
                // The type is tested first, because get throws on a value that is not a number.
                if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > 3600) {
                    error = where + " must be a number of seconds from 0 to 3600";
                    return false;
                }
                f.delaySeconds = v.get<double>();
            } else if (key == "status") {
                // The range is checked as long long, before the cast to int could cut a large
                // value down to a valid one. A value written as 404.0 is not an integer and is
                // refused.
                if (!v.is_number_integer() || v.get<long long>() < 100 || v.get<long long>() > 599) {
                    error = where + " must be an HTTP status from 100 to 599";
                    return false;
                }
                f.status = static_cast<int>(v.get<long long>());
            } else if (key == "cutAfterBytes") {
                if (!v.is_number_integer() || v.get<long long>() < 0) {
                    error = where + " must be a byte count";
                    return false;
                }
                f.cutAfterBytes = static_cast<std::uint64_t>(v.get<long long>());
            } else if (key == "dropConnection") {
                if (!v.is_boolean()) {
                    error = where + " must be true or false";
                    return false;
                }
                f.dropConnection = v.get<bool>();
            } else {
                // An unknown key is an error, so a misspelt setting is reported and not silently
                // ignored.
                error = where + " is not a fault setting";
                return false;
            }
        }
        parsed.emplace_back(pattern, f);
    }
    out = std::move(parsed);
    return true;
}

}  // namespace qb
