#pragma once
// Opens the on-screen keyboard for the input field on its object when the field is clicked.
//
// Errors: none; without an input field or a keyboard a click is ignored.
#include "platform/runtime/Ref.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandlers.h"

class DetectInputFocus : public qb::Component, public qb::PointerClickHandler {
public:
    qb::Ref<qb::InputField> nativeInput;
    void onPointerClick(qb::PointerEvent& e) override;

protected:
    void onStart() override { nativeInput = get<qb::InputField>(); }
};
