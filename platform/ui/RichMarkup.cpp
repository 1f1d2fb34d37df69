/*
 * Turns marked-up text into one MarkupItem per decoded character, carrying the style in force
 * there. parseMarkup finds each candidate between '<' and '>', readTag decides whether it is a
 * known tag, and parseColor supplies colour values. An accepted tag's characters stay in the
 * output as hidden items, so source positions remain usable, and stripMarkup gets the displayed
 * text by dropping them. A rejected tag is emitted as ordinary characters.
 */
#include "platform/ui/RichMarkup.h"

#include <charconv>
#include <string>

#include "platform/ui/Utf.h"
#include "platform/text/Text.h"

namespace qb {

namespace {

// Returns -1 for a non-hex character, which parseColor relies on to reject the whole value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Kind None means the text is not a tag and must be shown; size and color are filled in only for
// opening tags of their kind.
struct Tag {
    enum Kind { None, Bold, Italic, Size, Color } kind = None;
    bool closing = false;
    int size = 0;
    qb::Color color{};
};

// The tag spelled by body (the text between "<" and ">").
Tag readTag(std::string_view body) {
    Tag t;
    if (!body.empty() && body[0] == '/') {
        t.closing = true;
        body.remove_prefix(1);
    }
    std::string name = text::lowerAscii(body.substr(0, body.find('=')));
    std::string_view value;
    if (auto eq = body.find('='); eq != std::string_view::npos) {
        value = body.substr(eq + 1);
        // Only a matching pair of quotes is removed. The length check keeps a lone quote from
        // counting as both ends, where size() - 2 would wrap around.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    bool hasValue = body.find('=') != std::string_view::npos;
    if (t.closing) {
        if (hasValue) return {};
        if (name == "b") t.kind = Tag::Bold;
        else if (name == "i") t.kind = Tag::Italic;
        else if (name == "size") t.kind = Tag::Size;
        else if (name == "color") t.kind = Tag::Color;
        return t;
    }
    if ((name == "b" || name == "i") && !hasValue) {
        t.kind = name == "b" ? Tag::Bold : Tag::Italic;
    } else if (name == "size" && hasValue) {
        int v = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        // Zero, negative, non-numeric and int-overflowing sizes all turn the tag into ordinary
        // text.
        if (r.ec != std::errc() || v <= 0) return {};
        // from_chars stops at the first character that is not part of the number: 24px gives v =
        // 24 and the rest px, which passes, while 24.5 leaves .5 and is rejected.
        std::string_view rest(r.ptr, static_cast<std::size_t>(value.data() + value.size() - r.ptr));
        if (!rest.empty() && rest != "px") return {};
        t.kind = Tag::Size;
        t.size = v;
    } else if (name == "color" && hasValue) {
        if (!parseColor(value, t.color)) return {};
        t.kind = Tag::Color;
    }
    return t;
}

}  // namespace

// out is written only on success, so a failed call leaves the caller's colour as it was.
bool parseColor(std::string_view s, Color& out) {
    if (!s.empty() && s[0] == '#') {
        s.remove_prefix(1);
        int d[8];
        // The bound of 8 keeps the index inside d; a longer string still fails below, since no
        // accepted length matches it.
        for (std::size_t i = 0; i < s.size() && i < 8; ++i)
            if ((d[i] = hexDigit(s[i])) < 0) return false;
        if (s.size() == 6 || s.size() == 8) {
            int a = s.size() == 8 ? d[6] * 16 + d[7] : 255;
            out = Color::rgba8(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], a);
            return true;
        }
        if (s.size() == 3 || s.size() == 4) {
            // Multiplying by 17 repeats a hex digit: a is 10, and 10 * 17 = 170 = 0xaa, so f
            // reaches the full 255.
            int a = s.size() == 4 ? d[3] * 17 : 255;
            out = Color::rgba8(d[0] * 17, d[1] * 17, d[2] * 17, a);
            return true;
        }
        return false;
    }
    static const struct {
        const char* name;
        Color c;
    } names[] = {
        {"black", Color::rgba8(0, 0, 0)},         {"white", Color::rgba8(255, 255, 255)},
        {"red", Color::rgba8(255, 0, 0)},         {"green", Color::rgba8(0, 128, 0)},
        {"lime", Color::rgba8(0, 255, 0)},        {"blue", Color::rgba8(0, 0, 255)},
        {"yellow", Color::rgba8(255, 255, 0)},    {"cyan", Color::rgba8(0, 255, 255)},
        {"aqua", Color::rgba8(0, 255, 255)},      {"magenta", Color::rgba8(255, 0, 255)},
        {"fuchsia", Color::rgba8(255, 0, 255)},   {"orange", Color::rgba8(255, 165, 0)},
        {"purple", Color::rgba8(128, 0, 128)},    {"brown", Color::rgba8(165, 42, 42)},
        {"grey", Color::rgba8(128, 128, 128)},    {"gray", Color::rgba8(128, 128, 128)},
        {"silver", Color::rgba8(192, 192, 192)},  {"maroon", Color::rgba8(128, 0, 0)},
        {"navy", Color::rgba8(0, 0, 128)},        {"teal", Color::rgba8(0, 128, 128)},
        {"olive", Color::rgba8(128, 128, 0)},     {"darkblue", Color::rgba8(0, 0, 160)},
        {"lightblue", Color::rgba8(173, 216, 230)},
    };
    std::string l = text::lowerAscii(s);
    for (auto& n : names)
        if (l == n.name) {
            out = n.c;
            return true;
        }
    return false;
}

std::vector<MarkupItem> parseMarkup(std::string_view text, bool rich) {
    std::vector<utf::Char> chars = utf::decode(text);
    std::vector<MarkupItem> out;
    out.reserve(chars.size());
    // Bold and italic need only a depth, while size and colour need stacks to bring back the outer
    // value. Each kind is tracked apart, so tags may close in a different order from the one they
    // opened in.
    int bold = 0, italic = 0;
    std::vector<int> sizes;
    std::vector<Color> colors;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const utf::Char& ch = chars[i];
        if (rich && ch.cp == U'<') {
            // The search ends at another '<' or a line break, so a stray '<' stays text and cannot
            // swallow a real tag that follows it.
            std::size_t close = i + 1;
            while (close < chars.size() && chars[close].cp != U'>' && chars[close].cp != U'<' && chars[close].cp != U'\n') ++close;
            if (close < chars.size() && chars[close].cp == U'>') {
                // Offsets here are bytes into text, not indexes into chars; the + 1 steps over
                // '<', which is one byte in UTF-8.
                auto bodyStart = static_cast<std::size_t>(chars[i].byte + 1);
                auto bodyEnd = static_cast<std::size_t>(chars[close].byte);
                Tag t = readTag(text.substr(bodyStart, bodyEnd - bodyStart));
                bool take = t.kind != Tag::None;
                // A closing tag with nothing of its kind open is not taken and shows as text.
                if (take && t.closing) {
                    switch (t.kind) {
                        case Tag::Bold: take = bold > 0; if (take) --bold; break;
                        case Tag::Italic: take = italic > 0; if (take) --italic; break;
                        case Tag::Size: take = !sizes.empty(); if (take) sizes.pop_back(); break;
                        case Tag::Color: take = !colors.empty(); if (take) colors.pop_back(); break;
                        default: break;
                    }
                } else if (take) {
                    switch (t.kind) {
                        case Tag::Bold: ++bold; break;
                        case Tag::Italic: ++italic; break;
                        case Tag::Size: sizes.push_back(t.size); break;
                        case Tag::Color: colors.push_back(t.color); break;
                        default: break;
                    }
                }
                if (take) {
                    for (std::size_t k = i; k <= close; ++k) {
                        MarkupItem m;
                        m.cp = chars[k].cp;
                        m.u16 = chars[k].u16;
                        m.hidden = true;
                        out.push_back(m);
                    }
                    // The loop's own increment then moves past the '>'.
                    i = close;
                    continue;
                }
            }
        }
        MarkupItem m;
        m.cp = ch.cp;
        m.u16 = ch.u16;
        m.bold = bold > 0;
        m.italic = italic > 0;
        // The innermost size wins: with 30 nested in 20 this gives 30, then 20 again once the
        // inner tag closes.
        m.size = sizes.empty() ? 0 : sizes.back();
        if (!colors.empty()) {
            m.hasColor = true;
            m.color = colors.back();
        }
        out.push_back(m);
    }
    return out;
}

std::string stripMarkup(std::string_view text) {
    std::string out;
    for (const auto& m : parseMarkup(text, true))
        if (!m.hidden) utf::append(out, m.cp);
    return out;
}

}  // namespace qb
