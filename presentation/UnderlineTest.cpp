/*
 * Compares the source label's text with the last one seen on each frame and rebuilds the strip
 * only when they differ.
 */
#include "presentation/UnderlineTest.h"

#include "platform/runtime/App.h"
#include "platform/ui/Utf.h"

void UnderlineTest::onStart() { curTxt = get<qb::Label>(); }

void UnderlineTest::onFrame() {
    auto* source = sourceTxt.get();
    if (!source) return;
    // An unset observed_ differs from an empty text, so the first text is drawn even when it is
    // empty.
    if (observed_ && *observed_ == source->text()) return;
    observed_ = source->text();
    UpdateUnderline(*observed_);
}

void UnderlineTest::UpdateUnderline(const std::string& text) {
    app().log().error("UpdateUnderline");
    // "a b" gives "__" + "_" + "__"; a character of two UTF-16 units gives four underscores.
    std::string strip;
    // One strip piece per UTF-16 unit, as the label counts its characters.
    for (const auto& c : qb::utf::decode(text))
        for (int u = 0; u < qb::utf::utf16Units(c.cp); ++u) strip += c.cp == U' ' ? "_" : "__";
    if (auto* cur = curTxt.get()) cur->setText(std::move(strip));
}
