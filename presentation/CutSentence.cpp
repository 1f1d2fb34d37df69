#include "presentation/CutSentence.h"

#include "platform/runtime/App.h"
#include "platform/ui/Utf.h"

void CutSentence::onStart() { myText = get<qb::Label>(); }

void CutSentence::onFrame() {
    auto* label = myText.get();
    if (!label) return;
    if (observed_ && *observed_ == label->text()) return;
    observed_ = label->text();
    label->setText(CutText(*observed_));
    observed_ = label->text();
}

std::string CutSentence::CutText(const std::string& text) const {
    const int n = qb::utf::utf16Length(text);
    if (symbolsLimit < 4 || symbolsLimit >= n) return text;
    // byteOffsetOfUtf16 stops before a pair it would split, so the cut text is never longer
    // than the limit and never holds half a character.
    const std::size_t keep = qb::utf::byteOffsetOfUtf16(text, symbolsLimit - 3);
    app().log().error("CutText changed");
    return text.substr(0, keep) + "...";
}
