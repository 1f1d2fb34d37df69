#include "platform/json/Json.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <unordered_map>

namespace qb::json {

bool ReadContext::fail(std::string_view what) {
    if (what.empty()) what = "invalid value";
    if (error_.empty()) {
        if (path_.empty()) error_ = std::string(what);
        else error_ = path_ + ": " + std::string(what);
    }
    return false;
}

std::size_t ReadContext::pushKey(std::string_view key) {
    std::size_t mark = path_.size();
    if (!path_.empty()) path_ += '.';
    path_ += key;
    return mark;
}

std::size_t ReadContext::pushIndex(std::size_t index) {
    std::size_t mark = path_.size();
    path_ += '[';
    path_ += std::to_string(index);
    path_ += ']';
    return mark;
}

namespace {

// Builds the document from the parser's events, with a stack of the open containers so that
// nesting costs heap, never call depth, and stops at kMaxDepth. Members go straight to the end
// of their object, found again through a hash when a key repeats (the last value wins, in the
// first one's place): the ordered map's own insert searches linearly, which makes one object
// with many keys cost quadratic time.
class Builder final : public Json::json_sax_t {
public:
    explicit Builder(Json& root) : root_(root) {}
    std::string error;

    bool null() override { return put(nullptr) != nullptr; }
    bool boolean(bool v) override { return put(v) != nullptr; }
    bool number_integer(number_integer_t v) override { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) override { return put(v) != nullptr; }
    bool string(string_t& v) override { return put(std::move(v)) != nullptr; }
    bool binary(binary_t&) override {
        error = "binary values are not JSON";
        return false;
    }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool end_object() override {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception& ex) override {
        // "[json.exception.parse_error.101] parse error at line 1, ..." without the bracket.
        std::string_view what = ex.what();
        if (what.starts_with('[')) {
            if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
        }
        error = std::string(what);
        return false;
    }

private:
    using Members = Json::object_t::Container;
    struct Open {
        Json* value;
        std::unordered_map<std::string, std::size_t> keys;  // objects only
    };

    template <class V> Json* put(V&& v) {
        if (open_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Open& top = open_.back();
        if (top.value->is_array()) {
            top.value->push_back(Json(std::forward<V>(v)));
            return &top.value->back();
        }
        Members& members = top.value->get_ref<Json::object_t&>();
        auto [it, fresh] = top.keys.try_emplace(key_, members.size());
        if (!fresh) {
            Json& slot = members[it->second].second;
            slot = Json(std::forward<V>(v));
            return &slot;
        }
        members.emplace_back(std::move(key_), Json(std::forward<V>(v)));
        return &members.back().second;
    }
    bool open(Json&& container) {
        if (open_.size() >= kMaxDepth) {
            error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        Json* at = put(std::move(container));
        open_.push_back(Open{at, {}});
        return true;
    }

    Json& root_;
    std::vector<Open> open_;
    std::string key_;
};

// Shortest text that reads back as the same double, always with a decimal point: 0.0, 67.0,
// 1000000000000000.0, 1.0e+20. Plain digits between 1e-5 and 1e16, exponent form outside.
void appendFloat(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[512];
    double mag = std::fabs(v);
    bool plain = mag == 0.0 || (mag >= 1e-5 && mag < 1e16);
    auto r = std::to_chars(buf, buf + sizeof buf, v, plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    if (t.find('.') != std::string_view::npos) {
        out += t;
    } else if (auto e = t.find('e'); e != std::string_view::npos) {
        out += t.substr(0, e);
        out += ".0";
        out += t.substr(e);
    } else {
        out += t;
        out += ".0";
    }
}

void appendString(std::string& out, const std::string& s) {
    // replace: a text holding bad UTF-8 is written with U+FFFD instead of throwing.
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void newline(std::string& out, int indent, int level) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

// nlohmann's layout (", " never, ": " when indented, "[]" and "{}" when empty), our numbers.
void emit(std::string& out, const Json& j, int indent, int level) {
    switch (j.type()) {
        case Json::value_t::object: {
            if (j.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                newline(out, indent, level + 1);
                appendString(out, it.key());
                out += indent < 0 ? ":" : ": ";
                emit(out, it.value(), indent, level + 1);
            }
            newline(out, indent, level);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            if (j.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& e : j) {
                if (!first) out += ',';
                first = false;
                newline(out, indent, level + 1);
                emit(out, e, indent, level + 1);
            }
            newline(out, indent, level);
            out += ']';
            return;
        }
        case Json::value_t::string:
            appendString(out, j.get_ref<const std::string&>());
            return;
        case Json::value_t::number_float:
            appendFloat(out, j.get<double>());
            return;
        case Json::value_t::discarded:
            out += "null";
            return;
        default:
            out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
    }
}

std::string dump(const Json& j, int indent) {
    std::string out;
    emit(out, j, indent, 0);
    return out;
}

}  // namespace

Result<Json> parse(std::string_view text) {
    Result<Json> r;
    // The parser takes a NUL byte for the end of the text; JSON has no place for one anyway.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        r.error = "NUL byte at offset " + std::to_string(nul);
        return r;
    }
    Json doc;
    Builder b(doc);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &b);
    } catch (const std::exception& e) {
        b.error = e.what();
        ok = false;
    }
    if (!ok) {
        r.error = b.error.empty() ? std::string("invalid JSON") : b.error;
        return r;
    }
    r.value = std::move(doc);
    return r;
}

std::string writeIndented(const Json& j, int indent) { return dump(j, indent < 0 ? 0 : indent); }

std::string writeCompact(const Json& j) { return dump(j, -1); }

}  // namespace qb::json
