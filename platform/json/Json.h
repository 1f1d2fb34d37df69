#pragma once
// JSON records: plain structs whose listed fields are their JSON keys, in the order listed.
//
//   struct Answer {
//       int questIndex = 0;              // not listed: never written, left at its default on read
//       std::optional<std::string> text; // null when absent
//       float rate = 0;                  // written as 0.0, 67.0, 0.1
//       std::vector<int> picks;
//   };
//   QB_JSON_RECORD(Answer, text, rate, picks);   // after the struct, in the struct's namespace
//
//   std::string s = qb::json::writeIndented(answer);   // two spaces per level
//   std::string c = qb::json::writeCompact(answer);    // no whitespace at all
//   auto r = qb::json::read<Answer>(s);                // never throws
//   if (!r.ok()) log.error("{}", r.error);             // "picks[2]: expected integer, got string"
//   else use(r.value);
//   auto l = qb::json::readLogged<Answer>(s, &log, "the answer");  // logs "Can't read the answer: ..."
//
// Text is read and written straight from and to the values (TextReader.h, TextWriter.h): no
// document is built on the way, except for a value whose codec is not one of this file's, which
// gets a document of its own. toJson, fromJson and the Json overloads work on documents.
//
// A header that declares records includes platform/json/JsonRecord.h (the declarations and the
// macro, without the document's definition); a source file that converts them includes this one.
//
// Reading: keys not listed are ignored; a missing key keeps the field's default; JSON null reads
// as absent (optional -> nullopt, list or map -> empty, anything else keeps its default); a value
// of another type, an integer out of range or a broken text is a failure whose message names the
// key path. On failure `value` is a default-constructed record, never a half-read one.
// From text, a record must be an object: a bare `null` is "expected object, got null". Of a key
// given twice the last value counts, in the first one's place; an earlier value of the wrong type
// is a failure all the same (the text is read once, front to back).
// Field types: bool, every integer type, float, double, std::string, enums (as integers),
// std::optional<T>, std::vector<T>, std::map<std::string, T>, OrderedMap<T> (keys in insertion
// order), Json (any value, kept as it is), and records. Other types: specialise qb::json::Codec.
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/JsonRecord.h"

namespace qb::json {

static_assert(std::is_same_v<OrderedMap<int>, nlohmann::ordered_map<std::string, int>>,
              "OrderedMap must name the map the documents use");

// "string", "number", "object", ...
inline const char* typeName(const Json& j) { return j.type_name(); }

namespace detail {
// Types that JSON null empties (the rest keep their value).
template <class T> struct EmptiedByNull : std::false_type {};
template <class T> struct EmptiedByNull<std::optional<T>> : std::true_type {};
template <class T, class A> struct EmptiedByNull<std::vector<T, A>> : std::true_type {};
template <class V, class C, class A> struct EmptiedByNull<std::map<std::string, V, C, A>> : std::true_type {};
template <class V> struct EmptiedByNull<nlohmann::ordered_map<std::string, V>> : std::true_type {};
template <class T>
concept ReadsNull = requires { requires Codec<T>::readsNull; };
// A codec of this file, which the text reader and writer know without building a document.
template <class T>
concept BuiltIn = requires { requires Codec<T>::builtIn; };

// The double nearest to the float's shortest decimal form, so 0.1f is written 0.1; NaN and the
// infinities stay as they are (written as null).
inline double floatAsDouble(float v) {
    double d = static_cast<double>(v);
    if (!std::isfinite(v)) return d;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::from_chars(buf, r.ptr, d);
    return d;
}

// ---- The value rules, in one place: what a JSON value does to a field of each type. The
// document codecs below and the text reader's handlers (TextReader.h) both follow them.

template <class T> struct IsList : std::false_type {};
template <class T, class A> struct IsList<std::vector<T, A>> : std::true_type {};

// What a field of type T takes, as its failures name it.
template <class T> constexpr const char* expected() {
    if constexpr (std::is_same_v<T, bool>) return "boolean";
    else if constexpr (std::is_enum_v<T>) return expected<std::underlying_type_t<T>>();
    else if constexpr (std::is_integral_v<T>) return "integer";
    else if constexpr (std::is_floating_point_v<T>) return "number";
    else if constexpr (std::is_same_v<T, std::string>) return "string";
    else if constexpr (IsList<T>::value) return "array";
    else return "object";
}

// "expected <what the field takes>, got <the kind of value given>".
inline bool mismatch(ReadContext& cx, const char* expected, const char* got) {
    return cx.fail(std::string("expected ") + expected + ", got " + got);
}

// Null empties an optional, a list or a map and keeps any other field as it is.
template <class T> void takeNull(T& out) {
    if constexpr (EmptiedByNull<T>::value) out = T{};
}

// A number N (as the parser gives it: unsigned, signed or with a fraction) into an arithmetic
// field: an integer field takes only whole numbers in its range (5.0 is the integer 5; 5.5 is not
// an integer); a float takes what rounds to a finite float; a double takes any number.
template <class T, class N> bool takeNumber(N v, T& out, ReadContext& cx) {
    if constexpr (std::is_floating_point_v<T>) {
        const double d = static_cast<double>(v);
        if constexpr (std::is_same_v<T, float>) {
            // Beyond this a double no longer rounds to a finite float.
            constexpr double kLimit = 0x1.ffffffp+127;
            if (!(std::fabs(d) < kLimit)) return cx.fail("number out of range");
        }
        out = static_cast<T>(d);
        return true;
    } else {
        using Lim = std::numeric_limits<T>;
        if constexpr (std::is_same_v<N, std::uint64_t>) {
            if (v > static_cast<std::uint64_t>(Lim::max())) return cx.fail("integer out of range");
        } else if constexpr (std::is_same_v<N, std::int64_t>) {
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0 || static_cast<std::uint64_t>(v) > Lim::max()) return cx.fail("integer out of range");
            } else {
                if (v < static_cast<std::int64_t>(Lim::min()) || v > static_cast<std::int64_t>(Lim::max()))
                    return cx.fail("integer out of range");
            }
        } else {
            static_assert(std::is_same_v<N, double>);
            if (!std::isfinite(v) || std::trunc(v) != v) return cx.fail("expected integer, got fraction");
            if (v < static_cast<double>(Lim::min()) || v >= 2.0 * static_cast<double>(Lim::max() / 2 + 1))
                return cx.fail("integer out of range");
        }
        out = static_cast<T>(v);
        return true;
    }
}
}  // namespace detail

template <class T> void write(Json& out, const T& v) { Codec<T>::write(out, v); }

template <> struct Codec<bool> {
    static constexpr bool builtIn = true;
    static void write(Json& out, bool v) { out = v; }
    static bool read(const Json& in, bool& out, ReadContext& cx) {
        if (!in.is_boolean()) return detail::mismatch(cx, "boolean", typeName(in));
        out = in.get<bool>();
        return true;
    }
};

template <class T>
    requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>)
struct Codec<T> {
    static constexpr bool builtIn = true;
    static void write(Json& out, T v) {
        if constexpr (std::is_same_v<T, float>) out = detail::floatAsDouble(v);
        else out = v;
    }
    static bool read(const Json& in, T& out, ReadContext& cx) {
        if (in.is_number_unsigned()) return detail::takeNumber(in.get<std::uint64_t>(), out, cx);
        if (in.is_number_integer()) return detail::takeNumber(in.get<std::int64_t>(), out, cx);
        if (in.is_number_float()) return detail::takeNumber(in.get<double>(), out, cx);
        return detail::mismatch(cx, detail::expected<T>(), typeName(in));
    }
};

template <> struct Codec<std::string> {
    static constexpr bool builtIn = true;
    static void write(Json& out, const std::string& v) { out = v; }
    static bool read(const Json& in, std::string& out, ReadContext& cx) {
        if (!in.is_string()) return detail::mismatch(cx, "string", typeName(in));
        out = in.get_ref<const std::string&>();
        return true;
    }
};

template <> struct Codec<Json> {
    static constexpr bool builtIn = true;
    static constexpr bool readsNull = true;
    static void write(Json& out, const Json& v) { out = v; }
    static bool read(const Json& in, Json& out, ReadContext&) {
        out = in;
        return true;
    }
};

template <class T>
    requires std::is_enum_v<T>
struct Codec<T> {
    static constexpr bool builtIn = true;
    using U = std::underlying_type_t<T>;
    static void write(Json& out, T v) { Codec<U>::write(out, static_cast<U>(v)); }
    static bool read(const Json& in, T& out, ReadContext& cx) {
        U u{};
        if (!Codec<U>::read(in, u, cx)) return false;
        out = static_cast<T>(u);
        return true;
    }
};

template <class T> struct Codec<std::optional<T>> {
    static constexpr bool builtIn = true;
    static void write(Json& out, const std::optional<T>& v) {
        if (v) qb::json::write(out, *v);
        else out = nullptr;
    }
    static bool read(const Json& in, std::optional<T>& out, ReadContext& cx) {
        T t{};
        if (!readValue(in, t, cx)) return false;
        out = std::move(t);
        return true;
    }
};

template <class T, class A> struct Codec<std::vector<T, A>> {
    static constexpr bool builtIn = true;
    static void write(Json& out, const std::vector<T, A>& v) {
        out = Json::array();
        for (const auto& e : v) {
            Json j;
            qb::json::write(j, static_cast<const T&>(e));
            out.push_back(std::move(j));
        }
    }
    static bool read(const Json& in, std::vector<T, A>& out, ReadContext& cx) {
        if (!in.is_array()) return detail::mismatch(cx, "array", typeName(in));
        std::vector<T, A> tmp;
        tmp.reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            auto mark = cx.pushIndex(i);
            T t{};
            if (!readValue(in[i], t, cx)) return false;
            tmp.push_back(std::move(t));
            cx.pop(mark);
        }
        out = std::move(tmp);
        return true;
    }
};

namespace detail {
// Keys of a map and of a JSON object are unique, so members are appended without the ordered
// map's linear search for an existing key.
template <class M> struct MapCodec {
    static constexpr bool builtIn = true;
    using V = typename M::mapped_type;
    static void write(Json& out, const M& m) {
        out = Json::object();
        auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
        members.reserve(m.size());
        for (const auto& [k, v] : m) {
            Json j;
            qb::json::write(j, v);
            members.emplace_back(k, std::move(j));
        }
    }
    static bool read(const Json& in, M& out, ReadContext& cx) {
        if (!in.is_object()) return detail::mismatch(cx, "object", typeName(in));
        M tmp;
        for (auto it = in.begin(); it != in.end(); ++it) {
            auto mark = cx.pushKey(it.key());
            V t{};
            if (!readValue(it.value(), t, cx)) return false;
            if constexpr (std::is_base_of_v<std::vector<std::pair<const std::string, V>>, M>)
                static_cast<std::vector<std::pair<const std::string, V>>&>(tmp).emplace_back(it.key(), std::move(t));
            else
                tmp.emplace(it.key(), std::move(t));
            cx.pop(mark);
        }
        out = std::move(tmp);
        return true;
    }
};
}  // namespace detail

template <class V, class C, class A>
struct Codec<std::map<std::string, V, C, A>> : detail::MapCodec<std::map<std::string, V, C, A>> {};
template <class V> struct Codec<OrderedMap<V>> : detail::MapCodec<OrderedMap<V>> {};

template <Record T> struct Codec<T> {
    static constexpr bool builtIn = true;
    static void write(Json& out, const T& v) {
        out = Json::object();
        qbJsonFields(v, [&](const char* key, const auto& field) { qb::json::write(out[key], field); });
    }
    static bool read(const Json& in, T& out, ReadContext& cx) {
        if (!in.is_object()) return detail::mismatch(cx, "object", typeName(in));
        qbJsonFields(out, [&](const char* key, auto& field) {
            if (cx.failed()) return;
            auto it = in.find(key);
            if (it == in.end()) return;
            auto mark = cx.pushKey(key);
            if (readValue(*it, field, cx)) cx.pop(mark);
        });
        return !cx.failed();
    }
};

template <class T> bool readValue(const Json& in, T& out, ReadContext& cx) {
    if constexpr (!detail::ReadsNull<T>) {
        if (in.is_null()) {
            detail::takeNull(out);
            return true;
        }
    }
    return Codec<T>::read(in, out, cx);
}

// Conversions between values and Json.
template <class T> Json toJson(const T& v) {
    Json j;
    write(j, v);
    return j;
}
template <class T> Result<T> fromJson(const Json& j) {
    Result<T> r;
    ReadContext cx;
    if (!readValue(j, r.value, cx)) {
        r.value = T{};
        r.error = cx.error();
    }
    return r;
}

// Parses a whole text: strict JSON, UTF-8 checked, at most kMaxDepth levels; never throws.
Result<Json> parse(std::string_view text);

// read<T>(text) reads a value from a whole text, by the rules above and parse's; never throws.
// readLogged<T>(text, log, what) is read, and on failure logs "Can't read <what>: <reason>" at
// error level (when log is given).

// Writers. Indented: one member per line, `indent` spaces per level; compact: no whitespace.
// Floating-point numbers always carry a decimal point (0.0, 67.0, 1.0e+20); NaN and infinities
// are written as null.
// Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
std::string writeIndented(const Json& j, int indent = 2);
std::string writeCompact(const Json& j);
// writeIndented(v, indent) and writeCompact(v) write any value of a codec the same way.

}  // namespace qb::json

// The templates read, readLogged, writeIndented and writeCompact.
#include "platform/json/TextReader.h"
#include "platform/json/TextWriter.h"
