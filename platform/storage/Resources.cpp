/*
 * Turns an extension-less resource name into a file under one root folder and reads it whole. A
 * name is first checked segment by segment, then its folder is listed and the best-ranked matching
 * file is chosen. The path, existence and load calls all go through that one search, so they agree
 * on which file a name means. Nothing is cached: each call lists the folder again.
 */
#include "platform/storage/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/runtime/App.h"
#include "platform/storage/Files.h"
#include "platform/text/Text.h"

namespace qb {

namespace fs = std::filesystem;

Resources::Resources(App& app) : Resources(app.resourcesPath(), app.logger()) {}

Resources::Resources(std::string root, std::shared_ptr<spdlog::logger> log)
    : root_(std::move(root)), log_(std::move(log)) {}

// Checks the pieces between slashes one by one: "Quiz/UIText" gives "Quiz" from 0, then "UIText"
// from 5. A leading, doubled or trailing slash gives an empty piece, which is checked like the
// rest.
bool Resources::isValidName(std::string_view name) {
    if (name.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = name.find('/', start);
        std::string_view seg = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!isSafePathSegment(seg)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::optional<std::string> Resources::find(std::string_view name, bool logMissing) const {
    if (!isValidName(name)) {
        log_->error("Resources: refused the resource name \"{}\"", text::logSafe(name));
        return std::nullopt;
    }
    std::size_t slash = name.rfind('/');
    fs::path folder = fs::path(root_);
    std::string stem(name);
    if (slash != std::string_view::npos) {
        folder /= std::string(name.substr(0, slash));
        stem = std::string(name.substr(slash + 1));
    }
    // Candidates are "<stem>.<ext>" with one extension; rank by the known order, then by name.
    std::optional<std::pair<std::size_t, std::string>> best;
    // The error_code overloads keep a missing or unreadable folder from throwing; the loop then
    // ends and the name counts as not found.
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        // The size test demands at least one character after the dot, so for the stem "UIText"
        // both "UIText" and "UIText." are passed over.
        if (file.size() <= stem.size() + 1 || !file.starts_with(stem) || file[stem.size()] != '.') continue;
        std::string_view ext = std::string_view(file).substr(stem.size() + 1);
        if (ext.find('.') != std::string_view::npos) continue;
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        auto known = std::find(kExtensionOrder.begin(), kExtensionOrder.end(), ext);
        // An unlisted extension gets rank 18, the array's size, and so sorts behind the listed
        // ones. With UIText.png (9) and UIText.txt (1) present, the .txt wins whatever order the
        // folder is listed in.
        std::size_t rank = static_cast<std::size_t>(known - kExtensionOrder.begin());
        std::pair<std::size_t, std::string> candidate{rank, file};
        if (!best || candidate < *best) best = std::move(candidate);
    }
    if (!best) {
        if (logMissing) log_->warn("Resources: no built-in resource \"{}\"", name);
        return std::nullopt;
    }
    return (folder / best->second).string();
}

std::optional<std::string> Resources::path(std::string_view name) const { return find(name, true); }

bool Resources::exists(std::string_view name) const { return find(name, false).has_value(); }

// An empty file gives an empty vector, not nullopt, so callers can tell it from a missing one.
std::optional<std::vector<std::uint8_t>> Resources::loadBytes(std::string_view name) const {
    auto file = find(name, true);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        log_->error("Resources: cannot read {}", *file);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        log_->error("Resources: reading {} failed", *file);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> Resources::loadText(std::string_view name) const {
    auto bytes = loadBytes(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

Resources& resources(App& app) { return app.ext<Resources>(); }

}  // namespace qb
