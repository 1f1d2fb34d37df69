#pragma once
// A text input field. Its text shows on a text label (textComponent) and a placeholder label
// shows while the text is empty; both references can be re-pointed at other labels at any time.
// Selecting the field (a click, or select() from code) focuses it and puts the caret at the
// end; while focused it takes typed text at the caret, and Backspace and Delete remove one
// whole user-perceived character (a grapheme cluster: a letter with its marks, an emoji
// sequence), never half of one. Left/Right move by such characters, Home/End to the ends.
// Return ends the edit of a single-line field (onSubmit, then onEndEdit); losing focus ends it
// too (onEndEdit). Positions are in UTF-16 units of the text.
//
// Content types filter what can be typed: Standard takes everything printable; IntegerNumber
// digits and a leading "-"; DecimalNumber also one "."; Alphanumeric ASCII letters and digits;
// Name letters of any script, spaces, "'" and "-", each word starting upper-case; EmailAddress
// anything but spaces and controls (so local parts in any script can be typed); Password
// anything, shown as "*"; Pin digits shown as "*". The character limit (UTF-16 units, 0: none)
// cuts typed text at a whole character.
#include <string>

#include "platform/runtime/Events.h"
#include "platform/ui/Label.h"
#include "platform/ui/Selectable.h"

namespace qb {

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };
enum class LineType { SingleLine, MultiLineNewline };

class InputField : public Selectable, public PointerClickHandler, public KeyboardHandler {
public:
    InputField() { tabStop_ = true; }
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<InputField>(*this); }

    const std::string& text() const { return text_; }
    // Sets the text (filtered by the content type and cut to the limit); raises onValueChanged
    // when it changed.
    void setText(std::string t);
    void setTextWithoutNotify(std::string t);

    TextGraphic* textComponent() const { return textComponent_; }
    void setTextComponent(TextGraphic* l);
    TextGraphic* placeholder() const { return placeholder_; }
    void setPlaceholder(TextGraphic* l);

    ContentType contentType() const { return contentType_; }
    void setContentType(ContentType t);
    LineType lineType() const { return lineType_; }
    void setLineType(LineType t) { lineType_ = t; }
    int characterLimit() const { return characterLimit_; }
    void setCharacterLimit(int n);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    bool isFocused() const { return focused_; }
    void activate() { select(); }
    void deactivate();

    // The caret, in UTF-16 units from the start.
    int caretPosition() const;
    void setCaretPosition(int u16);

    EventList<std::string> onValueChanged;
    EventList<std::string> onEndEdit;
    EventList<std::string> onSubmit;

    // What the text component shows (the text, or stars for hidden content types).
    std::string displayText() const;
    // Pushes the text to the text component and shows or hides the placeholder.
    void refreshDisplay();

    void onSelect() override;
    void onDeselect() override;
    void onPointerClick(PointerEvent& e) override;
    void onKeyDown(Key k, bool shift) override;
    void onTextInput(const std::string& utf8) override;
    void remapReferences(const CloneMap& m) override;

protected:
    void onEnable() override;

private:
    // The text filtered and limited as typing would leave it.
    std::string filtered(const std::string& in, std::size_t insertAt, const std::string& before) const;
    void insert(const std::string& utf8);
    void changed();

    std::string text_;
    std::size_t caret_ = 0;  // byte offset, always on a character boundary
    TextGraphic* textComponent_ = nullptr;
    TextGraphic* placeholder_ = nullptr;
    ContentType contentType_ = ContentType::Standard;
    LineType lineType_ = LineType::SingleLine;
    int characterLimit_ = 0;
    bool readOnly_ = false;
    bool focused_ = false;
};

}  // namespace qb
