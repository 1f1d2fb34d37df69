/*
 * Turns base names into font files in the current folder and opens them as a chain, and picks the
 * default font on first use, keeping it until it is replaced or the folder changes.
 */
#include "platform/ui/FontLibrary.h"

#include <cstdlib>
#include <filesystem>

#include "platform/runtime/App.h"
#include "platform/ui/FixedAdvanceFont.h"
#include "platform/ui/TtfFont.h"

namespace qb {

namespace fs = std::filesystem;

FontLibrary::FontLibrary(App& app) : app_(app) {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("QUIZBINGO_FONT_DIR"); env && *env) folder_ = env;
    else folder_ = systemFontFolder();
}

std::string FontLibrary::systemFontFolder() { return "/usr/share/fonts/truetype/noto"; }

// Drops the current default, even one given to setDefaultFont, so the next defaultFont() loads
// from the new folder. Callers holding the old FontPtr keep that font alive.
void FontLibrary::setFontFolder(std::string folder) {
    folder_ = std::move(folder);
    triedDefault_ = false;
    default_.reset();
}

namespace {
// A missing file becomes an empty path; the error_code overload keeps a failed lookup from
// throwing.
TtfFaceFiles filesOf(const fs::path& folder, const std::string& base) {
    auto path = [&](const char* suffix) {
        fs::path p = folder / (base + suffix);
        std::error_code ec;
        return fs::is_regular_file(p, ec) ? p.string() : std::string();
    };
    return {path("-Regular.ttf"), path("-Bold.ttf"), path("-Italic.ttf"), path("-BoldItalic.ttf")};
}
}  // namespace

FontPtr FontLibrary::load(const std::string& baseName, const std::string& fallbackBaseName) {
    std::vector<TtfFaceFiles> faces;
    auto first = filesOf(folder_, baseName);
    // Only the first face's regular file is required; a missing fallback just shortens the chain.
    if (first.regular.empty()) return nullptr;
    faces.push_back(first);
    if (!fallbackBaseName.empty()) {
        auto second = filesOf(folder_, fallbackBaseName);
        if (!second.regular.empty()) faces.push_back(second);
    }
    std::string error;
    auto f = TtfFont::open(baseName, faces, &error);
    if (!f) app_.log().error("font {}: {}", baseName, error);
    return f;
}

FontPtr FontLibrary::defaultFont() {
    if (default_) return default_;
    // One attempt per folder: if the default is later set to null, the fixed-advance font takes
    // over without another load.
    if (!triedDefault_) {
        triedDefault_ = true;
        default_ = load("NotoSans", "NotoSansArabic");
        if (!default_) app_.log().error("no Noto Sans font under \"{}\"; text uses the fixed-advance font", folder_);
    }
    if (!default_) default_ = fixedAdvance();
    return default_;
}

FontPtr FontLibrary::fixedAdvance() {
    if (!fixed_) fixed_ = std::make_shared<FixedAdvanceFont>();
    return fixed_;
}

}  // namespace qb
