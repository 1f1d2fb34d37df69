/*
 * Turns strings, numbers and whole Json trees into JSON text, appended piece by piece to the one
 * output buffer out_. json() walks a tree recursively and hands each leaf to string(), floating(),
 * integer() or unsignedInt(), while newline() and keyEnd() add the whitespace that the indent
 * setting asks for. Nothing is written twice or patched afterwards, so brackets, commas and line
 * breaks must be emitted in exactly their final order.
 */
#include "platform/json/TextWriter.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace qb::json {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // Only the second byte has a range that depends on the lead byte: E0 and F0 raise its
        // lower bound against overlong forms, ED lowers the upper one against surrogates, F4
        // against values past U+10FFFF.
        int more;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c == 0xE0) more = 2, lo = 0xA0;
        else if (c == 0xED) more = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) more = 2;
        else if (c == 0xF0) more = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) more = 3;
        else if (c == 0xF4) more = 3, hi = 0x8F;
        else return false;
        // Must come before the reads of p[1] and beyond: E2 82 at the end leaves 2 bytes with more
        // == 2, so the sequence is cut short and refused.
        if (end - p <= more) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += more + 1;
    }
    return true;
}

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void TextWriter::string(const std::string& s) {
    if (!validUtf8(s)) {
        // nlohmann's own replacement of the bad bytes, so the text is the one it would write.
        out_ += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    out_ += '"';
    // Clean stretches are copied in one append rather than byte by byte. For a"b the quote at i =
    // 1 flushes "a" and sets run to 2, and the "b" follows with the final append.
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (!needsEscape(c)) continue;
        out_.append(s, run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
            }
        }
    }
    out_.append(s, run, std::string::npos);
    out_ += '"';
}

void TextWriter::floating(double v) {
    // JSON has no spelling for NaN or the infinities.
    if (!std::isfinite(v)) {
        out_ += "null";
        return;
    }
    char buf[512];
    double mag = std::fabs(v);
    // Zero needs its own test because it lies below 1e-5 and would otherwise take the exponent
    // form.
    bool plain = mag == 0.0 || (mag >= 1e-5 && mag < 1e16);
    auto r = std::to_chars(buf, buf + sizeof buf, v, plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    // to_chars leaves out the point when there is no fraction. 67 arrives as "67" and gets ".0" at
    // the end; 1e20 arrives as "1e+20" and needs it before the exponent, giving "1.0e+20"; 1.5e20
    // already has its point.
    if (t.find('.') != std::string_view::npos) {
        out_ += t;
    } else if (auto e = t.find('e'); e != std::string_view::npos) {
        out_ += t.substr(0, e);
        out_ += ".0";
        out_ += t.substr(e);
    } else {
        out_ += t;
        out_ += ".0";
    }
}

void TextWriter::integer(std::int64_t v) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void TextWriter::unsignedInt(std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

// level is the depth of the line the value starts on. The caller has already written that line's
// indentation, so only children and the closing bracket call newline().
void TextWriter::json(const Json& j, int level) {
    switch (j.type()) {
        case Json::value_t::object: {
            if (j.empty()) {
                out_ += "{}";
                return;
            }
            out_ += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out_ += ',';
                first = false;
                newline(level + 1);
                string(it.key());
                keyEnd();
                json(it.value(), level + 1);
            }
            newline(level);
            out_ += '}';
            return;
        }
        case Json::value_t::array: {
            if (j.empty()) {
                out_ += "[]";
                return;
            }
            out_ += '[';
            bool first = true;
            for (const auto& e : j) {
                if (!first) out_ += ',';
                first = false;
                newline(level + 1);
                json(e, level + 1);
            }
            newline(level);
            out_ += ']';
            return;
        }
        case Json::value_t::string:
            string(j.get_ref<const std::string&>());
            return;
        case Json::value_t::number_float:
            floating(j.get<double>());
            return;
        case Json::value_t::number_integer:
            integer(j.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            unsignedInt(j.get<std::uint64_t>());
            return;
        case Json::value_t::boolean:
            out_ += j.get<bool>() ? "true" : "false";
            return;
        // A discarded value has no JSON form, so it is written as null to keep the text parseable.
        case Json::value_t::null:
        case Json::value_t::discarded:
            out_ += "null";
            return;
        // Binary values are what remains; they are written in nlohmann's compact form whatever the
        // indent.
        default:
            out_ += j.dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
    }
}

}  // namespace qb::json
