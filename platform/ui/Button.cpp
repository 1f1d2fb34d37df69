/*
 * Raises onClick for pointer button 0 or a code call, while interactable.
 */
#include "platform/ui/Button.h"

namespace qb {

void Button::press() {
    if (isInteractable()) onClick.raise();
}

void Button::onPointerClick(PointerEvent& e) {
    if (e.button == 0) press();
}

}  // namespace qb
