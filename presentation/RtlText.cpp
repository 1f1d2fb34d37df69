/*
 * Lays out Arabic text by using the label itself to find the line breaks. FixInto shapes the
 * logical text and hands it to ReverseLinesInto, which runs the shared Reverse template with
 * callbacks for setting the text, reading it and reading its lines. Reverse puts one paragraph at
 * a time on the label, collects the turned lines, and sets the joined result last, so the label
 * holds intermediate text until then.
 */
#include "presentation/RtlText.h"

#include <algorithm>

#include "platform/storage/Preferences.h"
#include "platform/text/ArabicShaper.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/TextGraphic.h"
#include "platform/ui/Utf.h"
#include "platform/ui/WorldLabel.h"

namespace rtl {

bool IsArabic(qb::App& app) { return app.service<qb::Preferences>().getText("SelectedLanguagePrefs") == "ar"; }

bool IsCopyName(std::string_view objectName) { return objectName.find(kCopyMark) != std::string_view::npos; }

namespace {

// Empty pieces are kept, so double spaces and blank lines survive, and an empty input gives one
// empty piece. The views point into the text behind s and must not outlive it.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// Runs of spaces are kept and a second call restores the input: "a b c" becomes "c b a" and then
// "a b c" again.
std::string ReversedWords(std::string_view s) {
    auto words = Split(s, ' ');
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = words.size(); i-- > 0;) {
        out.append(words[i]);
        if (i) out += ' ';
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// Label: setText(std::string), text(), lines() after the layout refresh.
template <class SetText, class Text, class Lines>
void Reverse(std::string_view shaped, SetText setText, Text text, Lines lines) {
    // The paragraph views below point into this copy, so they stay valid while the label's text is
    // replaced, even if shaped views that very text.
    std::string s(shaped);
    // Makes a "\r\n" break split like a plain "\n".
    std::erase(s, '\r');
    std::string result;
    result.reserve(s.size() + 8);
    setText(std::string());
    for (std::string_view paragraph : Split(s, '\n')) {
        if (!qb::text::hasArabic(paragraph)) {
            // A left-to-right paragraph wraps as it stands; turning its words would put its
            // last words on its first line.
            result.append(Trim(paragraph));
            result += '\n';
            continue;
        }
        // Take shaped "C B A", where A is read first. The label gets "A B C"; if it wraps after B,
        // the lines "A B" and "C" become "B A" and "C". Wrapping the shaped order directly would
        // put the last words on the first line.
        setText(ReversedWords(paragraph));
        // This text and the line starts belong together, so the label must not be set again until
        // the loop ends.
        const std::string& shown = text();
        const int units = qb::utf::utf16Length(shown);
        for (std::size_t i = 0; i < lines().size(); ++i) {
            const auto& all = lines();
            // Line starts count UTF-16 units while the string is UTF-8, so they are converted to
            // byte offsets before cutting; the last line runs to the end.
            const int from = all[i].startCharIdx;
            const int to = i + 1 < all.size() ? all[i + 1].startCharIdx : units;
            const std::size_t a = qb::utf::byteOffsetOfUtf16(shown, from);
            // The max keeps b - a from wrapping round to a huge unsigned length if the next start
            // lies before this one.
            const std::size_t b = std::max(a, qb::utf::byteOffsetOfUtf16(shown, to));
            result.append(Trim(ReversedWords(std::string_view(shown).substr(a, b - a))));
            result += '\n';
        }
    }
    while (!result.empty() && result.back() == '\n') result.pop_back();
    setText(std::move(result));
}

}  // namespace

void ReverseLinesInto(qb::TextGraphic& label, std::string_view shaped) {
    Reverse(
        shaped,
        [&](std::string t) {
            label.setText(std::move(t));
            // A rectangle that a layout group sizes is current only after its canvas's layout
            // pass; any other rectangle is synced when the generator reads it.
            if (!rtl::InParents<qb::LayoutGroup>(label.object()).empty())
                if (auto* c = label.canvas())
                    if (auto* root = c->rootCanvas()) root->updateLayout();
        },
        [&]() -> const std::string& { return label.text(); },
        [&]() -> const std::vector<qb::LineInfo>& { return label.generator().lines(); });
}

void ReverseLinesInto(qb::WorldLabel& label, std::string_view shaped) {
    Reverse(
        shaped, [&](std::string t) { label.setText(std::move(t)); },
        [&]() -> const std::string& { return label.text(); },
        [&]() -> const std::vector<qb::LineInfo>& { return label.generator().lines(); });
}

void FixInto(qb::TextGraphic& label, std::string_view logical, bool showTashkeel, bool hinduNumbers) {
    std::string error;
    const std::string shaped = qb::text::shapeArabic(logical, showTashkeel, hinduNumbers, &error);
    // An error is only logged; whatever the shaper returned still goes through the line reversal.
    if (!error.empty()) label.app().log().error("Arabic shaping failed ({}); the text is shown as given", error);
    ReverseLinesInto(label, shaped);
}

void FixInto(qb::WorldLabel& label, std::string_view logical, bool showTashkeel, bool hinduNumbers) {
    std::string error;
    const std::string shaped = qb::text::shapeArabic(logical, showTashkeel, hinduNumbers, &error);
    if (!error.empty()) label.app().log().error("Arabic shaping failed ({}); the text is shown as given", error);
    ReverseLinesInto(label, shaped);
}

}  // namespace rtl
