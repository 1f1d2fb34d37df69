#pragma once
// What a header needs to declare JSON records and codecs: the document type (declared, not
// defined), Result, ReadContext, the Codec template, the conversions' declarations and the
// QB_JSON_RECORD macro. Record headers include this one; a source file that reads or writes a
// record includes platform/json/Json.h, which holds the codecs, the document type and the text
// reader and writer. (A conversion called without Json.h fails to link unless another file of
// the program builds the same one; include Json.h wherever one is called.)
// The rules of records are at the top of Json.h.
//
// A codec written outside platform/json takes the document as a template parameter, so that
// its header builds without the document's definition:
//   template <class T> struct Codec<Mine<T>> {
//       template <class J> static void write(J& out, const Mine<T>& v);
//       template <class J> static bool read(const J& in, Mine<T>& out, ReadContext& cx);
//   };
//
// Errors: the conversions never throw (ReadError only on nlohmann's own get<T>() road).
#include <concepts>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace spdlog {
class logger;
}

namespace qb::json {

using Json = nlohmann::ordered_json;
// An object's members in insertion order. Only declared here (the arguments are the map's
// defaults, spelled out): a record with one as a field includes <nlohmann/ordered_map.hpp>.
template <class V>
using OrderedMap = nlohmann::ordered_map<std::string, V, std::less<std::string>, std::allocator<std::pair<const std::string, V>>>;

// Documents nested deeper than this are refused before they are built.
inline constexpr std::size_t kMaxDepth = 512;

template <class T> struct Result {
    T value{};
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// Thrown only by from_json (nlohmann's get<T>() road); qb::json::fromJson/read never throw.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The state of one read: where in the document it is and the first failure.
class ReadContext {
public:
    // "campaigns[2].name"; empty at the root.
    const std::string& path() const { return path_; }
    // Records the failure "<path>: what" (the first one only) and returns false.
    bool fail(std::string_view what);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Used by the codecs of containers and records.
    std::size_t pushKey(std::string_view key);
    std::size_t pushIndex(std::size_t index);
    void pop(std::size_t mark) { path_.resize(mark); }

private:
    std::string path_;
    std::string error_;
};

// Codec<T>: static void write(Json& out, const T& v); static bool read(const Json& in, T& out,
// ReadContext& cx) returning false after cx.fail(...). `in` is never null when read is called,
// unless the codec declares `static constexpr bool readsNull = true`. The codecs of Json.h
// declare `builtIn`: the text reader and writer follow their rules without a document.
template <class T> struct Codec;

namespace detail {
struct NoVisit {
    template <class F> void operator()(const char*, F&) const {}
};
}  // namespace detail

// A type made a record by QB_JSON_RECORD.
template <class T>
concept Record = requires(const T& c, T& m) {
    qbJsonFields(c, detail::NoVisit{});
    qbJsonFields(m, detail::NoVisit{});
};

// The conversions; defined in Json.h.
template <class T> void write(Json& out, const T& v);
// Reads a present value (null is handled here: see the top of Json.h).
template <class T> bool readValue(const Json& in, T& out, ReadContext& cx);
template <class T> Json toJson(const T& v);
template <class T> Result<T> fromJson(const Json& j);
template <class T> Result<T> read(std::string_view text);
template <class T> Result<T> readLogged(std::string_view text, spdlog::logger* log, std::string_view what);
template <class T> std::string writeIndented(const T& v, int indent = 2);
template <class T> std::string writeCompact(const T& v);

}  // namespace qb::json

namespace qb {
using Json = json::Json;
}  // namespace qb

// QB_JSON_FOR_EACH(m, a, b, c) -> m(a) m(b) m(c); up to 256 arguments.
#define QB_JSON_PARENS ()
#define QB_JSON_EXPAND(...) QB_JSON_EXPAND4(QB_JSON_EXPAND4(QB_JSON_EXPAND4(QB_JSON_EXPAND4(__VA_ARGS__))))
#define QB_JSON_EXPAND4(...) QB_JSON_EXPAND3(QB_JSON_EXPAND3(QB_JSON_EXPAND3(QB_JSON_EXPAND3(__VA_ARGS__))))
#define QB_JSON_EXPAND3(...) QB_JSON_EXPAND2(QB_JSON_EXPAND2(QB_JSON_EXPAND2(QB_JSON_EXPAND2(__VA_ARGS__))))
#define QB_JSON_EXPAND2(...) QB_JSON_EXPAND1(QB_JSON_EXPAND1(QB_JSON_EXPAND1(QB_JSON_EXPAND1(__VA_ARGS__))))
#define QB_JSON_EXPAND1(...) __VA_ARGS__
#define QB_JSON_FOR_EACH(m, ...) __VA_OPT__(QB_JSON_EXPAND(QB_JSON_FOR_EACH_STEP(m, __VA_ARGS__)))
#define QB_JSON_FOR_EACH_STEP(m, a, ...) m(a) __VA_OPT__(QB_JSON_FOR_EACH_AGAIN QB_JSON_PARENS(m, __VA_ARGS__))
#define QB_JSON_FOR_EACH_AGAIN() QB_JSON_FOR_EACH_STEP

#define QB_JSON_VISIT_FIELD(field) visit(#field, record.field);

// Makes Type a JSON record whose keys are the listed fields, in this order. Place it after the
// struct, in the struct's namespace, with a ";". Also gives nlohmann's to_json/from_json.
#define QB_JSON_RECORD(Type, ...)                                                                \
    template <class QbVisit> [[maybe_unused]] void qbJsonFields(const Type& record, QbVisit&& visit) { \
        QB_JSON_FOR_EACH(QB_JSON_VISIT_FIELD, __VA_ARGS__)                                       \
    }                                                                                            \
    template <class QbVisit> [[maybe_unused]] void qbJsonFields(Type& record, QbVisit&& visit) { \
        QB_JSON_FOR_EACH(QB_JSON_VISIT_FIELD, __VA_ARGS__)                                       \
    }                                                                                            \
    /* Templates, so that a file that never converts the record to a document does not build */ \
    /* the document codecs of all its fields, and a header can declare records without the */   \
    /* document's definition. */                                                                 \
    template <std::same_as<::qb::json::Json> QbJson>                                             \
    [[maybe_unused]] void to_json(QbJson& j, const Type& v) { ::qb::json::write(j, v); }         \
    template <std::same_as<::qb::json::Json> QbJson>                                             \
    [[maybe_unused]] void from_json(const QbJson& j, Type& v) {                                  \
        auto r = ::qb::json::fromJson<Type>(j);                                                  \
        if (!r.ok()) throw ::qb::json::ReadError(r.error);                                       \
        v = std::move(r.value);                                                                  \
    }                                                                                            \
    static_assert(std::is_default_constructible_v<Type>, #Type " needs a default constructor")
