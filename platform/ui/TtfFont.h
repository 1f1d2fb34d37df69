#pragma once
// A TrueType font chain read with SDL2_ttf: glyph advances, kerning and glyph pictures come
// from the font files. Faces are tried in order for each character; a style without a file of
// its own uses the regular file with a synthetic style.
//
// Threads: one font is used by one thread at a time; fonts of different Apps may be opened,
// used and closed on different threads at once. The files' bytes and what is worked out from
// them (advances, glyph pictures) are shared by every font of the process opened on the same
// files, behind a lock of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Font.h"

struct _TTF_Font;

namespace qb {

struct TtfFaceFiles {
    std::string regular;  // required
    std::string bold, italic, boldItalic;  // optional
};

class TtfFont : public Font {
public:
    using FileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Null (and the reason in error) when no regular file of the chain can be read.
    static std::shared_ptr<TtfFont> open(std::string name, const std::vector<TtfFaceFiles>& faces, std::string* error = nullptr);
    ~TtfFont() override;

    float advance(char32_t c, int size, FontStyle style) const override;
    float kerning(char32_t a, char32_t b, int size, FontStyle style) const override;
    float ascent(int size) const override;
    float descent(int size) const override;
    float lineHeight(int size) const override;
    bool hasGlyph(char32_t c) const override;
    const GlyphBitmap* glyph(char32_t c, int size, FontStyle style) const override;
    // False when no face's file has a kerning table: then no pair kerns.
    bool hasKerning() const override { return kerns_; }

    std::size_t faceCount() const { return faces_.size(); }

    TtfFont(std::string name, int);  // use open()

private:
    struct Face;
    struct Library;
    struct Shared;
    _TTF_Font* handle(std::size_t face, FontStyle style, int size) const;
    std::size_t faceFor(char32_t c) const;

    std::shared_ptr<Library> library_;
    std::vector<std::unique_ptr<Face>> faces_;
    std::shared_ptr<Shared> shared_;
    bool kerns_ = false;
    mutable std::unordered_map<std::uint64_t, float> advances_;
    mutable std::unordered_map<std::uint64_t, const GlyphBitmap*> glyphs_;  // in shared_
    mutable std::unordered_map<char32_t, std::size_t> faceOf_;
};

}  // namespace qb
