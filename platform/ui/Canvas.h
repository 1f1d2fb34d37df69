#pragma once
// A canvas: the root of a UI tree. A screen-space canvas covers the App's screen: its rectangle
// is the screen divided by the scale factor, placed so that world units are screen pixels with
// (0, 0) at the bottom-left corner and y up. With a reference resolution the scale factor
// follows the screen (width and height mixed by matchWidthOrHeight, 0 width .. 1 height, on a
// logarithmic scale, so a screen twice the reference is drawn twice as large); without one it
// is scaleFactor(). A world canvas is a plain rectangle in the world, drawn through the camera.
// Canvases draw in sortingOrder, then in hierarchy order.
#include "platform/runtime/App.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace qb {

class RectTransform;

enum class CanvasMode { ScreenSpace, World };

class Canvas : public Component {
public:
    Canvas() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Canvas>(*this); }

    CanvasMode mode() const { return mode_; }
    void setMode(CanvasMode m);
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int o) { sortingOrder_ = o; }

    // Reference resolution in UI units ((0, 0): none, the fixed scale factor is used).
    Vec2 referenceResolution() const { return referenceResolution_; }
    void setReferenceResolution(Vec2 r);
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float m);
    // The scale in use: from the reference resolution when set, else the fixed one.
    float scaleFactor() const;
    void setScaleFactor(float s);

    // A canvas under another one follows its root canvas.
    bool isRoot() const;
    Canvas* rootCanvas();
    // Size of the screen-space rectangle in UI units.
    Vec2 canvasSize() const;

    // The layout pass of every canvas of the App: rectangles synced, layout groups applied,
    // stale label layouts refreshed. Input handling and drawing run it; code that reads
    // positions right after changing the tree may call it too.
    static void forceUpdateCanvases(App& app);
    void updateLayout();

protected:
    void onWake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void drive(bool on);

    CanvasMode mode_ = CanvasMode::ScreenSpace;
    int sortingOrder_ = 0;
    Vec2 referenceResolution_{};
    float match_ = 0;
    float scale_ = 1;
};

}  // namespace qb
