#pragma once
// The scene's screen texts: the list of identifiers with the labels that show them, the texts
// loaded for the selected campaign and language, and lookups by identifier. This copy holds what
// the content download and the update menu need (the list, the load and the lookup); the rest of
// the screen-text behaviour joins it with the screen texts themselves.
//
// Errors: a missing or unreadable texts file leaves the built-in texts or none (logged); a lookup
// never fails, it answers an empty text.
#include <string>
#include <string_view>
#include <vector>

#include "content/UIInterfaceText.h"
#include "platform/runtime/Component.h"

namespace qb {
class TextGraphic;
}

struct UITextField {
    std::string uiTextIdentifiers;
    std::vector<qb::TextGraphic*> textComponent;
};

class UITextHolder : public qb::Component {
public:
    static UITextHolder* Instance();

    // The identifiers the game's own code looks up, in the order of the built-in texts.
    static const std::vector<std::string>& DefaultIdentifiers();

    std::vector<UITextField> allText;  // empty at wake: filled with DefaultIdentifiers()
    UIInterfaceText uIInterfaceText;
    std::string jsonFilePathInResources = "Quiz/UIText";

    std::string GetUITextByIndentifier(std::string_view _uiTextIdentifier) const;
    void LoadUITextFromJson();
    void UpdateTextComponents();

    std::vector<std::string> Identifiers() const;

protected:
    void onWake() override;
};
