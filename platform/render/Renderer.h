#pragma once
// Draws an App's UI into a picture the size of its screen: first what the main camera sees
// (world canvases and world-placed labels, over the camera's background colour), then the
// screen canvases in sorting order, each tree in hierarchy order: images (plain colour, rounded
// panels, sprites simple, sliced or filled, preserve aspect), text labels (glyphs as laid out;
// text already in visual order is drawn as given), canvas-group alpha, masks, the caret of a
// focused input field. Inactive objects, disabled graphics and elements scaled to 0 draw
// nothing.
//
// Headless Apps draw only when asked: drawFrame(), a screenshot now, or one requested for the
// next draw phase. A window (Window) makes every frame's draw phase draw and present.
//
// A draw first lists what it would paint (each image, run of glyphs and clip with everything
// its pixels depend on: placement, colour, texture and its version, the text's layout); when the
// list equals the last one the last picture is still right and nothing is painted. A label's run
// of glyphs is made once per layout and colour and kept while a frame still draws it. When it
// paints, it paints in bands of rows, several bands at once on the process's PaintWorkers, and
// unrotated sprites and panels are blends of pictures composed once and kept in the renderer's
// DrawCache (its memory bound is there), with the pixels a draw from nothing gives.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawCache.h"
#include "platform/render/Rasterizer.h"
#include "platform/ui/Font.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"

namespace qb {

class App;
class SceneObject;
class Window;
class TextGraphic;
class TextGenerator;

class Renderer {
public:
    explicit Renderer(App& app);

    // Draws the current tree and returns the picture (valid until the next draw).
    const Texture& drawFrame();
    const Texture& lastFrame() const { return frame_; }

    // Draws now and writes a PNG; false (logged) on failure.
    bool saveScreenshot(const std::string& path);
    // Draws now and encodes and writes the PNG on another thread (a copy of the picture goes
    // with it); the future tells whether it was written (a failure is logged).
    std::future<bool> saveScreenshotInBackground(const std::string& path);
    std::vector<std::uint8_t> screenshotPng();
    // Draws at the next draw phase and writes the PNG then; done(ok) follows when given.
    void requestScreenshot(std::string path, std::function<void(bool)> done = {});
    std::size_t pendingScreenshots() const { return pending_.size(); }

    // Shown behind everything when no camera is there.
    Color clearColor() const { return clear_; }
    void setClearColor(Color c) { clear_ = c; }

    // Elements drawn by the last frame (images, glyph runs), for tests and figures.
    std::size_t lastDrawCount() const { return drawn_; }
    // Whether the last drawFrame() found nothing changed and kept the picture as it was.
    bool lastFrameKept() const { return kept_; }

    // The frame is painted in bands of this many rows (64 unless set), each while it stays in
    // the processor's cache; the picture does not depend on it.
    void setBandRows(int rows) { bandRows_ = std::max(1, rows); }
    // Bands are painted on up to this many threads at once (the process's PaintWorkers and the
    // drawing thread; 4 unless set, 1 paints on the drawing thread alone); the picture does not
    // depend on it.
    void setPaintThreads(int threads) { paintThreads_ = std::max(1, threads); }

    // Composed element pictures kept between frames.
    DrawCache& drawCache() { return cache_; }
    const DrawCache& drawCache() const { return cache_; }

    void attachWindow(Window* w);
    Window* window() const { return window_; }

private:
    struct Pending {
        std::string path;
        std::function<void(bool)> done;
    };
    // The glyphs of one laid-out label in one colour, placed in the label's rectangle; the run
    // keeps its font (and so the glyphs' pictures) alive.
    struct GlyphRun {
        struct Glyph {
            Rect r;
            Color color;
            const GlyphBitmap* bitmap = nullptr;
        };
        FontPtr font;
        std::vector<Glyph> glyphs;
    };
    struct RunKey {
        std::uint64_t layout = 0;
        Color color;
        bool onlyVisible = true;
        bool operator==(const RunKey& o) const { return layout == o.layout && color == o.color && onlyVisible == o.onlyVisible; }
    };
    struct RunKeyHash {
        std::size_t operator()(const RunKey& k) const;
    };
    using Runs = std::unordered_map<RunKey, std::shared_ptr<const GlyphRun>, RunKeyHash>;
    // One paint call of the rasterizer with its arguments, and what they point at.
    struct Op {
        enum class Kind : std::uint8_t { Clear, Clip, Fill, Texture, Sliced, Glyphs } kind = Kind::Fill;
        Affine m;
        Rect r;
        Color color;
        float radius = 0;
        bool hasFill = false;
        FillMask fill;
        PixelRect clip;  // a clip's own rectangle; for a drawing, the clip it is drawn in
        TexturePtr texture;
        std::uint64_t textureVersion = 0;
        Rect src;
        SpriteBorder border;
        float unitsPerTexel = 1;
        std::shared_ptr<const GlyphRun> run;  // the same run is the same glyphs, placed alike
        bool operator==(const Op& o) const;
    };
    // What the list knows of the rasterizer's state while it is made.
    struct Lister {
        std::vector<Op>& ops;
        PixelRect bounds;
        PixelRect clip;
        void setClip(PixelRect c);
        void draw(Op&& op);
    };
    void ensureHook();
    void drawPhase();
    void listTree(Lister& l, SceneObject& o, const Affine& parent, float alpha, bool worldCanvas);
    void listWorldLabels(Lister& l);
    void listCaret(Lister& l, const Affine& m, const TextGraphic& label, const TextGenerator& gen, float alpha);
    void listGlyphs(Lister& l, const Affine& m, const TextGenerator& gen, Color col, bool onlyVisible);
    void paint();
    void paintOp(Rasterizer& r, const Op& op, const PixelRect& band) const;

    App& app_;
    Texture frame_;
    Color clear_ = Color::black();
    std::vector<Pending> pending_;
    Window* window_ = nullptr;
    int hook_ = 0;
    std::size_t drawn_ = 0;
    std::vector<Op> ops_, lastOps_;
    Runs runs_, lastRuns_;  // the runs this frame draws and those the last one drew
    bool kept_ = false;
    DrawCache cache_;
    int bandRows_ = 64;
    int paintThreads_ = 4;
    std::vector<std::vector<std::uint32_t>> bands_;  // per band of rows, the drawings that reach it
};

}  // namespace qb
