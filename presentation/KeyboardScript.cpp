/*
 * Turns calls that carry key text, layout choices and the device answer into edits of one text
 * field and into which objects are active. FocusInput stores the field that alphabetFunction and
 * BackSpace then edit. The mobile flag guards opening in FocusInput and ShowLayout, while closing
 * works whatever the flag says.
 */
#include "presentation/KeyboardScript.h"

#include "platform/runtime/App.h"

KeyboardScript* KeyboardScript::Instance() { return qb::instanceOf<KeyboardScript>(); }

void KeyboardScript::onWake() { qb::claimInstance(*this, qb::InstancePolicy::NewestWins); }

void KeyboardScript::onStart() {
    app().log().error(isMobileDevice ? "DeviceType - mobile" : "DeviceType - not mobile");
}

void KeyboardScript::IsMobileDevice(const std::string& text) {
    if (text.empty()) return;
    // Only the exact text "true" turns the flag on; "True" turns it off, and an empty text keeps
    // the earlier answer.
    isMobileDevice = text == "true";
}

void KeyboardScript::alphabetFunction(const std::string& text) {
    if (auto* f = TextField.get()) f->setText(f->text() + text);
}

void KeyboardScript::BackSpace() {
    auto* f = TextField.get();
    if (!f || f->text().empty()) return;
    std::string t = f->text();
    // One character back: continuation bytes belong to the character they follow, so a
    // character outside the 16-bit range goes as a whole.
    std::size_t cut = t.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    // For "a" followed by a two-byte character, cut starts at 2, steps back to 1, and "a" remains.
    t.erase(cut);
    f->setText(std::move(t));
}

void KeyboardScript::CloseAllLayouts() {
    for (auto* layout : {EngLayoutSml.get(), EngLayoutBig.get(), SymbLayout.get()})
        if (layout) layout->setActive(false);
}

void KeyboardScript::ShowLayout(qb::SceneObject& layout) {
    if (!isMobileDevice) return;
    if (auto* k = keyboardCanvas.get()) k->setActive(true);
    CloseAllLayouts();
    layout.setActive(true);
}

void KeyboardScript::FocusInput(qb::InputField& field) {
    TextField = field;
    if (isMobileDevice)
        if (auto* k = keyboardCanvas.get()) k->setActive(true);
}

void KeyboardScript::CloseInputKeyboard() {
    if (auto* k = keyboardCanvas.get()) k->setActive(false);
}
