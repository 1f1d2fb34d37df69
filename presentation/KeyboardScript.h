#pragma once
// An on-screen keyboard for phone browsers in the web form: the hosting page says whether the
// device is mobile (IsMobileDevice), and only then does focusing a field open the keyboard. Keys
// type into the focused field; BackSpace removes its last character (a whole surrogate pair, never
// half of one). The phone and desktop forms have no hosting page, so the keyboard stays closed.
//
// Errors: none; keys do nothing while no field has been focused.
#include <string>

#include "platform/runtime/Ref.h"
#include "platform/ui/InputField.h"

class KeyboardScript : public qb::Component {
public:
    static KeyboardScript* Instance();

    qb::Ref<qb::SceneObject> keyboardCanvas;
    bool isMobileDevice = false;
    qb::Ref<qb::InputField> TextField;
    qb::Ref<qb::SceneObject> EngLayoutSml;
    qb::Ref<qb::SceneObject> EngLayoutBig;
    qb::Ref<qb::SceneObject> SymbLayout;

    bool Is_MobileDevice() const { return isMobileDevice; }

    void IsMobileDevice(const std::string& text);
    void alphabetFunction(const std::string& text);
    void BackSpace();
    void CloseAllLayouts();
    void ShowLayout(qb::SceneObject& layout);
    void FocusInput(qb::InputField& field);
    void CloseInputKeyboard();

protected:
    void onWake() override;
    void onStart() override;
};
