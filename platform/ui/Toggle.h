#pragma once
// A toggle: on or off, flipped by a click while interactable. Every change of the value raises
// onValueChanged, also one made by code; setting the value it already has raises nothing.
// The checkmark graphic is shown (faded in) while on.
#include "platform/runtime/Events.h"
#include "platform/ui/Selectable.h"

namespace qb {

class Toggle : public Selectable, public PointerClickHandler {
public:
    Toggle() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Toggle>(*this); }

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    Graphic* graphic() const { return graphic_; }
    void setGraphic(Graphic* g);

    EventList<bool> onValueChanged;

    void onPointerClick(PointerEvent& e) override;
    void remapReferences(const CloneMap& m) override;

protected:
    void onEnable() override;

private:
    void showGraphic();
    bool isOn_ = false;
    Graphic* graphic_ = nullptr;
};

}  // namespace qb
