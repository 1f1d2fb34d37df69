#pragma once
// A button: a click (down and up on it while interactable) raises onClick.
#include "platform/runtime/Events.h"
#include "platform/ui/Selectable.h"

namespace qb {

class Button : public Selectable, public PointerClickHandler {
public:
    Button() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Button>(*this); }

    EventList<> onClick;

    // A click from code: raises onClick when the button is interactable.
    void press();
    void onPointerClick(PointerEvent& e) override;
};

}  // namespace qb
