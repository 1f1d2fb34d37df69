/*
 * Looks up the shared keyboard at each click and hands it the field.
 */
#include "presentation/DetectInputFocus.h"

#include "presentation/KeyboardScript.h"

void DetectInputFocus::onPointerClick(qb::PointerEvent&) {
    auto* field = nativeInput.get();
    auto* keyboard = KeyboardScript::Instance();
    if (field && keyboard) keyboard->FocusInput(*field);
}
