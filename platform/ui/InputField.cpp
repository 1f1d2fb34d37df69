/*
 * Edits a UTF-8 string at a byte caret and mirrors it to a text label and a placeholder. Typed and
 * assigned text both pass through filtered, which applies the content type and the limit before
 * anything reaches text_. Edits made while focused end in changed, which refreshes the labels and
 * then raises onValueChanged. Selection drives focus: onSelect starts an edit and onDeselect ends
 * it with onEndEdit. The caret must stay on a grapheme boundary within text_, since insertion and
 * deletion use it directly as an offset.
 */
#include "platform/ui/InputField.h"

#include <unicode/uchar.h>

#include "platform/runtime/App.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphemes.h"
#include "platform/ui/Utf.h"

namespace qb {

namespace {

bool isMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }
bool isControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isAsciiAlnum(char32_t c) { return isDigit(c) || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

void InputField::onEnable() {
    Selectable::onEnable();
    refreshDisplay();
}

void InputField::setTextComponent(TextGraphic* l) {
    textComponent_ = l;
    refreshDisplay();
}

void InputField::setPlaceholder(TextGraphic* l) {
    placeholder_ = l;
    refreshDisplay();
}

void InputField::setContentType(ContentType t) {
    contentType_ = t;
    // These types force a single line; Standard and Password leave the line type as it was.
    if (t == ContentType::IntegerNumber || t == ContentType::DecimalNumber || t == ContentType::Pin ||
        t == ContentType::Alphanumeric || t == ContentType::Name || t == ContentType::EmailAddress)
        lineType_ = LineType::SingleLine;
}

void InputField::setCharacterLimit(int n) { characterLimit_ = n < 0 ? 0 : n; }

// Walks the input one grapheme cluster at a time. A refused code point drops its whole cluster and
// the walk goes on, while reaching the limit ends it. With limit 5 and "abc" present, typing "d"
// and a two-unit emoji accepts "d" (4 units) and stops at the emoji (6 units).
std::string InputField::filtered(const std::string& in, std::size_t insertAt, const std::string& before) const {
    // before: the whole text; in goes in at insertAt. Whole characters only.
    std::string head = before.substr(0, insertAt);
    std::string tail = before.substr(insertAt);
    int units = utf::utf16Length(before);
    std::string accepted;
    auto bounds = graphemes::boundaries(in);
    for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
        std::string cluster = in.substr(bounds[g], bounds[g + 1] - bounds[g]);
        std::u32string cps = utf::toUtf32(cluster);
        std::string out;
        bool ok = true;
        for (char32_t c : cps) {
            // The rules look at the text as it would stand just before this code point, including
            // what was accepted earlier in the same call. For Name, "anna lee" thus becomes "Anna
            // Lee": the first letter is at the start and the "l" follows a space.
            std::string sofar = head + accepted + out;
            char32_t prev = 0;
            if (!sofar.empty()) {
                auto all = utf::toUtf32(sofar);
                prev = all.back();
            }
            bool atStart = sofar.empty();
            if (c == U'\n' || c == U'\r') {
                ok = lineType_ == LineType::MultiLineNewline && contentType_ == ContentType::Standard && c == U'\n';
            } else if (isControl(c)) {
                ok = false;
            } else {
                switch (contentType_) {
                    case ContentType::Standard:
                    case ContentType::Password: break;
                    case ContentType::IntegerNumber:
                        // The tail test refuses a "-" typed at the start of "-5", where atStart
                        // alone would let a second one in.
                        ok = isDigit(c) || (c == U'-' && atStart && (tail.empty() || tail[0] != '-'));
                        break;
                    case ContentType::DecimalNumber:
                        ok = isDigit(c) || (c == U'-' && atStart && (tail.empty() || tail[0] != '-')) ||
                             (c == U'.' && (head + accepted + out + tail).find('.') == std::string::npos);
                        break;
                    case ContentType::Alphanumeric: ok = isAsciiAlnum(c); break;
                    case ContentType::Name:
                        if (u_isalpha(static_cast<UChar32>(c))) {
                            if (atStart || prev == U' ') c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
                        } else {
                            ok = isMark(c) || (c == U' ' && !atStart && prev != U' ') || c == U'\'' || c == U'-';
                        }
                        break;
                    case ContentType::EmailAddress: ok = !u_isspace(static_cast<UChar32>(c)); break;
                    case ContentType::Pin: ok = isDigit(c); break;
                }
            }
            if (!ok) break;
            utf::append(out, c);
        }
        if (!ok) continue;
        int add = utf::utf16Length(out);
        // Stops instead of skipping, so a shorter character later in the input can't slip in after
        // one that didn't fit.
        if (characterLimit_ > 0 && units + add > characterLimit_) break;
        units += add;
        accepted += out;
    }
    return accepted;
}

void InputField::setTextWithoutNotify(std::string t) {
    // The new text replaces the old, so it is filtered against an empty string and the limit
    // counts from 0.
    text_ = filtered(t, 0, "");
    caret_ = text_.size();
    refreshDisplay();
}

void InputField::setText(std::string t) {
    std::string old = text_;
    setTextWithoutNotify(std::move(t));
    // Compares the filtered result: setting "12a" on an IntegerNumber field that holds "12" raises
    // nothing.
    if (text_ != old) onValueChanged.raise(text_);
}

void InputField::changed() {
    // The labels are updated first, so listeners find them already showing the new text.
    refreshDisplay();
    onValueChanged.raise(text_);
}

void InputField::insert(const std::string& utf8) {
    std::string add = filtered(utf8, caret_, text_);
    // Input that was refused entirely leaves the caret alone and raises no event.
    if (add.empty()) return;
    text_.insert(caret_, add);
    caret_ += add.size();
    changed();
}

// Converts the byte caret to UTF-16 units: after a single U+00E9, caret_ is 2 and the result is 1.
int InputField::caretPosition() const { return utf::utf16Length(std::string_view(text_).substr(0, caret_)); }

void InputField::setCaretPosition(int u16) {
    std::size_t b = utf::byteOffsetOfUtf16(text_, u16 < 0 ? 0 : u16);
    // Land on a whole-character boundary.
    auto bounds = graphemes::boundaries(text_);
    // Keeps the last boundary at or before the requested offset, so a position inside a cluster
    // falls back to its start.
    std::size_t best = 0;
    for (auto x : bounds)
        if (x <= b) best = x;
    caret_ = best;
}

std::string InputField::displayText() const {
    // One star per grapheme cluster, so a letter with a combining mark shows as one star.
    if (contentType_ == ContentType::Password || contentType_ == ContentType::Pin)
        return std::string(graphemes::count(text_), '*');
    return text_;
}

void InputField::refreshDisplay() {
    // The labels are plain pointers to components the field doesn't own, so each is tested for
    // destruction before use.
    if (textComponent_ && !textComponent_->destroyed()) textComponent_->setText(displayText());
    if (placeholder_ && !placeholder_->destroyed()) placeholder_->setEnabled(text_.empty());
}

void InputField::onSelect() {
    Selectable::onSelect();
    // A field that isn't interactable can be selected without gaining focus; it then ignores keys
    // and text, and losing the selection raises no onEndEdit.
    if (!isInteractable()) return;
    focused_ = true;
    caret_ = text_.size();
}

void InputField::onDeselect() {
    Selectable::onDeselect();
    // Clearing focused_ before the event means that a second call, even from a listener, can't
    // raise onEndEdit twice for one edit.
    if (!focused_) return;
    focused_ = false;
    onEndEdit.raise(text_);
}

void InputField::deactivate() {
    if (isSelected()) app().service<EventSystem>().setSelected(nullptr);
    else if (focused_) onDeselect();
}

void InputField::onPointerClick(PointerEvent&) {
    if (isInteractable() && !focused_) select();
}

void InputField::onKeyDown(Key k, bool) {
    if (!focused_) return;
    switch (k) {
        case Key::Backspace:
            if (!readOnly_ && caret_ > 0) {
                // Erases back to the previous cluster boundary, which then becomes the caret.
                std::size_t from = graphemes::previous(text_, caret_);
                text_.erase(from, caret_ - from);
                caret_ = from;
                changed();
            }
            break;
        case Key::Delete:
            if (!readOnly_ && caret_ < text_.size()) {
                std::size_t to = graphemes::next(text_, caret_);
                text_.erase(caret_, to - caret_);
                changed();
            }
            break;
        case Key::Left: caret_ = graphemes::previous(text_, caret_); break;
        case Key::Right: caret_ = graphemes::next(text_, caret_); break;
        case Key::Home: caret_ = 0; break;
        case Key::End: caret_ = text_.size(); break;
        case Key::Return:
            if (lineType_ == LineType::MultiLineNewline) {
                // Goes through the filter like typed text, so content types other than Standard
                // refuse the line break.
                if (!readOnly_) insert("\n");
            } else {
                // Raised before deactivate, so onSubmit listeners run while the field is still
                // focused and ahead of onEndEdit.
                onSubmit.raise(text_);
                deactivate();
            }
            break;
        case Key::Escape: deactivate(); break;
        default: break;
    }
}

void InputField::onTextInput(const std::string& utf8) {
    if (!focused_ || readOnly_) return;
    insert(utf8);
}

void InputField::remapReferences(const CloneMap& m) {
    Selectable::remapReferences(m);
    // A clone starts with copies of the source's label pointers; the map translates them for the
    // cloned objects.
    textComponent_ = m.map(textComponent_);
    placeholder_ = m.map(placeholder_);
}

}  // namespace qb
