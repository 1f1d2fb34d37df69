#pragma once
// What every right-to-left component shares: whether the stored UI language is Arabic, the name
// mark of display copies, ancestor searches, and the line reversal that lays a shaped text out
// line by line on a left-to-right label.
//
// Errors: none; a missing label or an empty text leaves the label as it is.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/TextGenerator.h"

namespace qb {
class TextGraphic;
class WorldLabel;
}  // namespace qb

namespace rtl {

inline constexpr std::string_view kCopyMark = "_ArabicTranslator";
inline constexpr std::string_view kFlipTag = "flipAlingnmentToArabic";

// Arabic is on exactly when "SelectedLanguagePrefs" holds "ar", read now.
bool IsArabic(qb::App& app);
bool IsCopyName(std::string_view objectName);

// The components of type T at this object and every ancestor, nearest first, inactive included.
template <class T> std::vector<T*> InParents(const qb::SceneObject& o) {
    std::vector<T*> out;
    for (const qb::SceneObject* p = &o; p; p = p->parent())
        for (T* t : p->getAll<T>()) out.push_back(t);
    return out;
}

// The shaped text (visual order) laid out on the label: per paragraph the words are put back in
// reading order, the label's generator wraps them at its width and font, and each wrapped line is
// turned right to left again; lines joined by "\n", none trailing. A paragraph without Arabic is
// left-to-right text and keeps its words as they are (it wraps on its own when shown). The label's layout is
// refreshed for every paragraph (its canvas's layout pass first), so it works on disabled and
// inactive labels too.
void ReverseLinesInto(qb::TextGraphic& label, std::string_view shaped);
void ReverseLinesInto(qb::WorldLabel& label, std::string_view shaped);

// Shaping (platform text) then the line reversal into the label.
void FixInto(qb::TextGraphic& label, std::string_view logical, bool showTashkeel, bool hinduNumbers);
void FixInto(qb::WorldLabel& label, std::string_view logical, bool showTashkeel, bool hinduNumbers);

}  // namespace rtl
