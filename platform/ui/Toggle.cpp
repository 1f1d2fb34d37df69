/*
 * Keeps an on/off value and its checkmark in step: both setters store the value before refreshing
 * the graphic's fade, and only setIsOn notifies listeners.
 */
#include "platform/ui/Toggle.h"

namespace qb {

void Toggle::setIsOn(bool on) {
    if (isOn_ == on) return;
    isOn_ = on;
    showGraphic();
    // Raised last, so a listener that reads isOn finds the new value.
    onValueChanged.raise(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    showGraphic();
}

void Toggle::setGraphic(Graphic* g) {
    graphic_ = g;
    showGraphic();
}

void Toggle::showGraphic() {
    if (graphic_) graphic_->setFade(isOn_ ? 1.0f : 0.0f);
}

void Toggle::onEnable() {
    Selectable::onEnable();
    showGraphic();
}

void Toggle::onPointerClick(PointerEvent& e) {
    if (e.button == 0 && isInteractable()) setIsOn(!isOn_);
}

void Toggle::remapReferences(const CloneMap& m) {
    Selectable::remapReferences(m);
    graphic_ = m.map(graphic_);
}

}  // namespace qb
