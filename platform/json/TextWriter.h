#pragma once
// The writer behind qb::json::writeIndented and writeCompact: values go straight to text, in
// nlohmann's layout ("[]" and "{}" when empty, ": " only when indented) with our numbers. A value
// whose codec comes from elsewhere is written through a document of its own.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/json/Json.h"

namespace qb::json {

class TextWriter {
public:
    // indent < 0: compact, no whitespace at all.
    explicit TextWriter(int indent) : indent_(indent) {}

    template <class T> void value(const T& v, int level = 0);
    void json(const Json& j, int level = 0);
    // Valid UTF-8 as it stands, escaped where JSON must; bad bytes become U+FFFD.
    void string(const std::string& s);
    // Shortest text that reads back as the same double, always with a decimal point: 0.0, 67.0,
    // 1000000000000000.0, 1.0e+20. Plain digits between 1e-5 and 1e16, exponent form outside;
    // null when not finite.
    void floating(double v);
    void integer(std::int64_t v);
    void unsignedInt(std::uint64_t v);

    std::string take() { return std::move(out_); }

private:
    template <class T> struct IsOptional : std::false_type {};
    template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
    template <class T> struct IsVector : std::false_type {};
    template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
    template <class T> struct IsMap : std::false_type {};
    template <class V, class C, class A> struct IsMap<std::map<std::string, V, C, A>> : std::true_type {};
    template <class V> struct IsMap<OrderedMap<V>> : std::true_type {};

    void newline(int level) {
        if (indent_ < 0) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(indent_) * static_cast<std::size_t>(level), ' ');
    }
    void keyEnd() { out_ += indent_ < 0 ? ":" : ": "; }

    std::string out_;
    int indent_;
};

template <class T> void TextWriter::value(const T& v, int level) {
    if constexpr (!detail::BuiltIn<T>) {
        Json j;
        Codec<T>::write(j, v);
        json(j, level);
    } else if constexpr (Record<T>) {
        out_ += '{';
        bool first = true;
        qbJsonFields(v, [&](const char* key, const auto& field) {
            if (!first) out_ += ',';
            first = false;
            newline(level + 1);
            out_ += '"';
            out_ += key;  // a field name needs no escaping
            out_ += '"';
            keyEnd();
            value(field, level + 1);
        });
        if (!first) newline(level);
        out_ += '}';
    } else if constexpr (std::is_same_v<T, bool>) {
        out_ += v ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        value(static_cast<std::underlying_type_t<T>>(v), level);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) integer(static_cast<std::int64_t>(v));
        else unsignedInt(static_cast<std::uint64_t>(v));
    } else if constexpr (std::is_same_v<T, float>) {
        floating(detail::floatAsDouble(v));
    } else if constexpr (std::is_same_v<T, double>) {
        floating(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        string(v);
    } else if constexpr (std::is_same_v<T, Json>) {
        json(v, level);
    } else if constexpr (IsOptional<T>::value) {
        if (v) value(*v, level);
        else out_ += "null";
    } else if constexpr (IsVector<T>::value) {
        using U = typename T::value_type;
        if (v.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out_ += ',';
            first = false;
            newline(level + 1);
            value(static_cast<const U&>(e), level + 1);
        }
        newline(level);
        out_ += ']';
    } else if constexpr (IsMap<T>::value) {
        if (v.empty()) {
            out_ += "{}";
            return;
        }
        out_ += '{';
        bool first = true;
        for (const auto& [k, e] : v) {
            if (!first) out_ += ',';
            first = false;
            newline(level + 1);
            string(k);
            keyEnd();
            value(e, level + 1);
        }
        newline(level);
        out_ += '}';
    } else {
        static_assert(!sizeof(T), "a codec of Json.h without a text form");
    }
}

template <class T> std::string writeIndented(const T& v, int indent) {
    TextWriter w(indent < 0 ? 0 : indent);
    w.value(v);
    return w.take();
}

template <class T> std::string writeCompact(const T& v) {
    TextWriter w(-1);
    w.value(v);
    return w.take();
}

}  // namespace qb::json
