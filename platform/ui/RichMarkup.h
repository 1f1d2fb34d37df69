#pragma once
// Rich-text markup: <b>, <i>, <size=n>, <color=#rrggbb>, <color=#rrggbbaa> or <color=name>
// (quotes allowed), each closed by its </...>. Tags take no room but keep their characters'
// positions; anything that is not a well-formed known tag is ordinary text.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Math.h"

namespace qb {

struct MarkupItem {
    char32_t cp = 0;
    int u16 = 0;          // UTF-16 index in the source
    bool hidden = false;  // part of a tag
    bool bold = false, italic = false;
    int size = 0;  // 0: the label's size
    bool hasColor = false;
    Color color{};
};

std::vector<MarkupItem> parseMarkup(std::string_view text, bool rich);
// The text without its tags (plain text as displayed).
std::string stripMarkup(std::string_view text);
// "#rrggbb", "#rrggbbaa", "#rgb" or a colour name.
bool parseColor(std::string_view s, Color& out);

}  // namespace qb
