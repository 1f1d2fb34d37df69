#pragma once
// The base of controls: interactable or not (its own flag, its enabled state and every canvas
// group above it), a look per state on a target graphic (a colour tint, or a sprite swap on an
// image), selection (focus) through the event system, and a place in the Tab order.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/Sprite.h"

namespace qb {

enum class Transition { None, ColorTint, SpriteSwap };

struct ColorBlock {
    Color normal = Color::white();
    Color pressed = Color::rgba8(200, 200, 200);
    Color selected = Color::white();
    Color disabled = Color::rgba8(200, 200, 200, 128);
    float multiplier = 1;
};

struct SpriteStates {
    SpritePtr pressed, selected, disabled;
};

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler, public SelectHandler {
public:
    enum class State { Normal, Pressed, Selected, Disabled };

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    // Whether the control takes input now.
    bool isInteractable() const;

    Transition transition() const { return transition_; }
    void setTransition(Transition t);
    // Defaults to the graphic on the own object.
    Graphic* targetGraphic() const { return target_; }
    void setTargetGraphic(Graphic* g);
    const ColorBlock& colors() const { return colors_; }
    void setColors(ColorBlock c);
    const SpriteStates& spriteStates() const { return sprites_; }
    void setSpriteStates(SpriteStates s);

    int tabOrder() const { return tabOrder_; }
    void setTabOrder(int o) { tabOrder_ = o; }
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool on) { tabStop_ = on; }

    bool isPressed() const { return pressed_; }
    bool isSelected() const;
    void select();
    State state() const;
    // Applies the look of the current state at once; the next frame's pass writes again the
    // looks of every control over the same graphic, so that the last one's shows.
    void refreshLook();
    // The event system's pass over every control, in order. The state is worked out again only
    // when something it depends on may have moved since the last time: the structure
    // (App::structureVersion(): activation, enabled state, presence, the canvas groups'
    // settings), the event system's selection, or the control's own flags. The look is written
    // when `all` is set, when the state differs from the one last written, or when an earlier
    // control of this pass wrote the same graphic (listed in `written`, which this one joins
    // when it writes): so every graphic keeps the look of the last control over it.
    void refreshLook(std::uint64_t structureVersion, std::uint64_t selectionVersion, bool all,
                     std::vector<const Graphic*>& written);

    void remapReferences(const CloneMap& m) override;
    void onPointerDown(PointerEvent& e) override;
    void onPointerUp(PointerEvent& e) override;
    void onSelect() override { refreshLook(); }
    void onDeselect() override { refreshLook(); }

protected:
    Selectable() = default;
    Selectable(const Selectable& o);
    void onWake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    bool tabStop_ = false;

private:
    void applyLook(State s);  // writes the look and notes it as this control's
    void applyLookValues(State s);

    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    Graphic* target_ = nullptr;
    ColorBlock colors_;
    SpriteStates sprites_;
    int tabOrder_ = 0;
    bool pressed_ = false;
    bool registered_ = false;
    // What the last state was worked out from (sceneVersion 0: never).
    struct LookKey {
        std::uint64_t scene = 0, selection = 0;
        bool pressed = false, interactable = false;
        bool operator==(const LookKey&) const = default;
    };
    LookKey lookKey_;
    State lookState_ = State::Normal;
    bool lookWritten_ = false;  // lookState_ is the look the pass last wrote
    // The look this control last wrote, by any way; current: made with today's colours,
    // sprites, transition and target.
    State lookWrittenState_ = State::Normal;
    bool lookCurrent_ = false;
};

}  // namespace qb
