#pragma once
// The scene's screen texts: the list of identifiers with the labels that show them, the texts
// loaded for the selected campaign and language ("UIText.json" of the store, else the built-in
// "Quiz/UIText"), written into the labels, and lookups by identifier.
//
// Errors: a stored texts file that cannot be read is logged and the built-in texts are used; a
// built-in file that cannot be read is logged and the set stays empty (every label keeps its
// scene text). A lookup never fails: it answers an empty text.
#include <string>
#include <string_view>
#include <vector>

#include "content/UIInterfaceText.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class TextGraphic;
}

struct UITextField {
    std::string uiTextIdentifiers;
    std::vector<qb::Ref<qb::TextGraphic>> textComponent;
};

class UITextHolder : public qb::Component {
public:
    static UITextHolder* Instance();

    // The scene's screen-text list: the identifiers in the order of the built-in and stored
    // texts (the identifiers the game's own code looks up among them).
    static const std::vector<std::string>& DefaultIdentifiers();

    qb::Ref<qb::TextGraphic> privacyRichText;  // shows "readPrivacyTxt"
    std::vector<UITextField> allText;          // empty at wake: filled with DefaultIdentifiers()
    UIInterfaceText uIInterfaceText;
    std::string jsonFilePathInResources = "Quiz/UIText";

    std::string GetUITextByIndentifier(std::string_view _uiTextIdentifier) const;
    void LoadUITextFromJson();
    void UpdateTextComponents();
    void UpdateTextComponents(const std::string& language);  // the language is not needed

    std::vector<std::string> Identifiers() const;
    // The labels of an identifier's entry (for the scene); none when the list lacks it.
    void AddLabel(std::string_view identifier, qb::TextGraphic& label);

protected:
    void onWake() override;
    void onStart() override;
};

// Copies the parent's plain label into this object's rich label every frame, and hides the
// plain one.
class UITextToRichText : public qb::Component {
public:
    qb::Ref<qb::TextGraphic> source;
    qb::Ref<qb::TextGraphic> curText;

protected:
    void onStart() override;
    void onFrame() override;

private:
    bool watching_ = false;
};
