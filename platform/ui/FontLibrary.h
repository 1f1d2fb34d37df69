#pragma once
// The App's fonts. The default font is the Noto Sans chain (Latin and Cyrillic, then Arabic),
// with bold and italic files when present, read from the font folder: the one set here, else
// $QUIZBINGO_FONT_DIR, else the system's Noto folder. When no file can be read the default is the
// fixed-advance font, and the failure is logged once, so text still lays out and draws.
#include <memory>
#include <string>

#include "platform/ui/Font.h"

namespace qb {

class App;

class FontLibrary {
public:
    explicit FontLibrary(App& app);

    void setFontFolder(std::string folder);
    const std::string& fontFolder() const { return folder_; }

    FontPtr defaultFont();
    void setDefaultFont(FontPtr f) { default_ = std::move(f); }
    // A font chain from files of the font folder by base name ("NotoSans" reads
    // NotoSans-Regular.ttf and its Bold, Italic and BoldItalic siblings); null when missing.
    FontPtr load(const std::string& baseName, const std::string& fallbackBaseName = "");
    FontPtr fixedAdvance();

    static std::string systemFontFolder();

private:
    App& app_;
    std::string folder_;
    FontPtr default_;
    FontPtr fixed_;
    bool triedDefault_ = false;
};

}  // namespace qb
