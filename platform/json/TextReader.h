#pragma once
// The reader behind qb::json::read and qb::json::parse. It fills the values straight from the
// parser's events: a record read from text never has a document built for it first (the
// catalogue runs to many megabytes, and its document costs more than its records). The rules are
// the codecs' of Json.h; a value whose codec comes from elsewhere gets a document of its own,
// which that codec then reads. Nesting costs heap, never call depth, and stops at kMaxDepth.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json/Json.h"

namespace qb::json {

class TextReader;

namespace stream {

inline constexpr std::size_t kNoMark = std::string::npos;

// What a slot of one type does with each event of the parser.
struct ValueOps {
    bool (*null)(void* target, TextReader& r);
    bool (*boolean)(void* target, bool v, TextReader& r);
    bool (*integer)(void* target, std::int64_t v, TextReader& r);
    bool (*unsignedInt)(void* target, std::uint64_t v, TextReader& r);
    bool (*floating)(void* target, double v, TextReader& r);
    bool (*string)(void* target, std::string& v, TextReader& r);
    bool (*object)(void* target, TextReader& r);  // a "{" arrives: opens the frame that fills target
    bool (*array)(void* target, TextReader& r);   // a "[" arrives
};

struct Slot {
    void* target = nullptr;
    const ValueOps* ops = nullptr;
};

struct Frame;

// An open object has `member`, an open array `element`; `close` (if any) runs at its end.
struct FrameOps {
    Slot (*member)(Frame& f, std::string& key, TextReader& r);
    Slot (*element)(Frame& f, TextReader& r);
    bool (*close)(Frame& f, TextReader& r);
};

// What a frame keeps besides its target.
struct FrameExtra {
    virtual ~FrameExtra() = default;
};

struct Frame {
    void* target = nullptr;
    const FrameOps* ops = nullptr;
    std::size_t mark = kNoMark;  // path mark of the member or element being read
    std::size_t next = 0;        // records: the field expected next
    std::uint64_t seen[4] = {};  // records: the fields given so far (a record has at most 255)
    std::unique_ptr<FrameExtra> extra;
};

const ValueOps& skipOps();  // takes any value and keeps nothing

}  // namespace stream

class TextReader final : public Json::json_sax_t {
public:
    // Parses the whole text into the root slot; false, with error() set, on any failure.
    bool run(std::string_view text, stream::Slot root);
    const std::string& error() const { return error_.empty() ? cx_.error() : error_; }

    // The key path of the value being read and its failure; codecs read documents with it.
    ReadContext& context() { return cx_; }
    bool fail(std::string_view what) { return cx_.fail(what); }
    // Opens an object or array; false (and failed) beyond kMaxDepth open ones.
    bool push(void* target, const stream::FrameOps& ops, std::unique_ptr<stream::FrameExtra> extra = nullptr);

    // The parser's events.
    bool null() override;
    bool boolean(bool v) override;
    bool number_integer(number_integer_t v) override;
    bool number_unsigned(number_unsigned_t v) override;
    bool number_float(number_float_t v, const string_t&) override;
    bool string(string_t& v) override;
    bool binary(binary_t&) override;
    bool start_object(std::size_t) override;
    bool key(string_t& k) override;
    bool end_object() override;
    bool start_array(std::size_t) override;
    bool end_array() override;
    bool parse_error(std::size_t, const std::string&, const Json::exception& ex) override;

private:
    stream::Slot next();  // the slot the coming value goes to
    void valueDone();     // after a whole value
    bool close();

    stream::Slot root_;
    stream::Slot pending_;  // the slot chosen by the last key
    std::vector<stream::Frame> frames_;
    ReadContext cx_;
    std::string error_;  // failures of the text itself, which have no key path
};

namespace stream {

inline bool mismatch(TextReader& r, const char* expected, const char* got) {
    return detail::mismatch(r.context(), expected, got);
}

// Refuses every kind of value with "expected <Derived::expect>, got ..."; handlers hide the
// functions of the kinds they take. Null keeps the value unless a handler says otherwise.
template <class Derived> struct Refuse {
    static bool null(void*, TextReader&) { return true; }
    static bool boolean(void*, bool, TextReader& r) { return mismatch(r, Derived::expect, "boolean"); }
    static bool integer(void*, std::int64_t, TextReader& r) { return mismatch(r, Derived::expect, "number"); }
    static bool unsignedInt(void*, std::uint64_t, TextReader& r) { return mismatch(r, Derived::expect, "number"); }
    static bool floating(void*, double, TextReader& r) { return mismatch(r, Derived::expect, "number"); }
    static bool string(void*, std::string&, TextReader& r) { return mismatch(r, Derived::expect, "string"); }
    static bool object(void*, TextReader& r) { return mismatch(r, Derived::expect, "object"); }
    static bool array(void*, TextReader& r) { return mismatch(r, Derived::expect, "array"); }
};

template <class T> struct DocumentHandler;

// Values of a codec from elsewhere go through a document; the codecs of Json.h have their own.
template <class T> struct Handler : DocumentHandler<T> {};

template <class T> inline constexpr ValueOps kOps{&Handler<T>::null,        &Handler<T>::boolean,
                                                  &Handler<T>::integer,     &Handler<T>::unsignedInt,
                                                  &Handler<T>::floating,    &Handler<T>::string,
                                                  &Handler<T>::object,      &Handler<T>::array};

template <class T> Slot slotOf(T& v) { return Slot{&v, &kOps<T>}; }

// ---- Documents: Json values, and the values of other codecs ----------------------------------

// Where a repeated key already is: small objects are searched, larger ones get a hash of their
// keys, so that one object with many members costs linear time.
struct KeyIndex : FrameExtra {
    std::unordered_map<std::string, std::size_t> at;
    bool built = false;
};

template <class Members> std::size_t findMember(Frame& f, const Members& m, const std::string& key) {
    constexpr std::size_t kSearched = 8;
    auto* index = static_cast<KeyIndex*>(f.extra.get());  // every extra of such a frame is one
    if (!index || !index->built) {
        if (m.size() < kSearched) {
            for (std::size_t i = 0; i < m.size(); ++i)
                if (m[i].first == key) return i;
            return std::string::npos;
        }
        if (!index) {
            f.extra = std::make_unique<KeyIndex>();
            index = static_cast<KeyIndex*>(f.extra.get());
        }
        index->at.reserve(m.size() * 2);
        for (std::size_t i = 0; i < m.size(); ++i) index->at.emplace(m[i].first, i);
        index->built = true;
    }
    auto it = index->at.find(key);
    return it == index->at.end() ? std::string::npos : it->second;
}

template <class Members> void noteMember(Frame& f, const Members& m) {
    auto* index = static_cast<KeyIndex*>(f.extra.get());
    if (index && index->built) index->at.emplace(m.back().first, m.size() - 1);
}

Slot jsonMember(Frame& f, std::string& key, TextReader& r);
Slot jsonElement(Frame& f, TextReader& r);
extern const FrameOps kJsonObject;
extern const FrameOps kJsonArray;

template <> struct Handler<Json> {
    static Json& at(void* t) { return *static_cast<Json*>(t); }
    static bool null(void* t, TextReader&) {
        at(t) = nullptr;
        return true;
    }
    static bool boolean(void* t, bool v, TextReader&) {
        at(t) = v;
        return true;
    }
    static bool integer(void* t, std::int64_t v, TextReader&) {
        at(t) = v;
        return true;
    }
    static bool unsignedInt(void* t, std::uint64_t v, TextReader&) {
        at(t) = v;
        return true;
    }
    static bool floating(void* t, double v, TextReader&) {
        at(t) = v;
        return true;
    }
    static bool string(void* t, std::string& v, TextReader&) {
        at(t) = std::move(v);
        return true;
    }
    static bool object(void* t, TextReader& r) {
        at(t) = Json::object();
        return r.push(t, kJsonObject);
    }
    static bool array(void* t, TextReader& r) {
        at(t) = Json::array();
        return r.push(t, kJsonArray);
    }
};

// A value of another codec while its document is built: the frame fills `value`, and at the end
// the codec reads it into `out`.
template <class T> struct Pending final : KeyIndex {
    Json value;
    T* out = nullptr;
};

template <class T> bool readPending(Frame& f, TextReader& r) {
    auto& p = static_cast<Pending<T>&>(*f.extra);
    return readValue(p.value, *p.out, r.context());
}

template <class T> inline constexpr FrameOps kPendingObject{&jsonMember, nullptr, &readPending<T>};
template <class T> inline constexpr FrameOps kPendingArray{nullptr, &jsonElement, &readPending<T>};

template <class T> struct DocumentHandler {
    static bool take(void* t, const Json& j, TextReader& r) { return readValue(j, *static_cast<T*>(t), r.context()); }
    static bool null(void* t, TextReader& r) { return take(t, Json(), r); }
    static bool boolean(void* t, bool v, TextReader& r) { return take(t, Json(v), r); }
    static bool integer(void* t, std::int64_t v, TextReader& r) { return take(t, Json(v), r); }
    static bool unsignedInt(void* t, std::uint64_t v, TextReader& r) { return take(t, Json(v), r); }
    static bool floating(void* t, double v, TextReader& r) { return take(t, Json(v), r); }
    static bool string(void* t, std::string& v, TextReader& r) { return take(t, Json(std::move(v)), r); }
    static bool open(void* t, Json container, const FrameOps& ops, TextReader& r) {
        auto p = std::make_unique<Pending<T>>();
        p->value = std::move(container);
        p->out = static_cast<T*>(t);
        Json* value = &p->value;
        return r.push(value, ops, std::move(p));
    }
    static bool object(void* t, TextReader& r) { return open(t, Json::object(), kPendingObject<T>, r); }
    static bool array(void* t, TextReader& r) { return open(t, Json::array(), kPendingArray<T>, r); }
};

// ---- Scalars ---------------------------------------------------------------------------------

template <class T>
    requires(detail::BuiltIn<T> && std::is_same_v<T, std::string>)
struct Handler<T> : Refuse<Handler<T>> {
    static constexpr const char* expect = detail::expected<T>();
    static bool string(void* t, std::string& v, TextReader&) {
        *static_cast<std::string*>(t) = std::move(v);
        return true;
    }
};

template <class T>
    requires(detail::BuiltIn<T> && std::is_same_v<T, bool>)
struct Handler<T> : Refuse<Handler<T>> {
    static constexpr const char* expect = detail::expected<T>();
    static bool boolean(void* t, bool v, TextReader&) {
        *static_cast<bool*>(t) = v;
        return true;
    }
};

// Every number kind goes through the one rule of Json.h (detail::takeNumber).
template <class T>
    requires(detail::BuiltIn<T> && std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct Handler<T> : Refuse<Handler<T>> {
    static constexpr const char* expect = detail::expected<T>();
    static bool integer(void* t, std::int64_t v, TextReader& r) {
        return detail::takeNumber(v, *static_cast<T*>(t), r.context());
    }
    static bool unsignedInt(void* t, std::uint64_t v, TextReader& r) {
        return detail::takeNumber(v, *static_cast<T*>(t), r.context());
    }
    static bool floating(void* t, double v, TextReader& r) { return detail::takeNumber(v, *static_cast<T*>(t), r.context()); }
};

template <class T>
    requires(detail::BuiltIn<T> && std::is_enum_v<T>)
struct Handler<T> : Refuse<Handler<T>> {
    using U = std::underlying_type_t<T>;
    using H = Handler<U>;
    static constexpr const char* expect = H::expect;
    template <class V, bool (*read)(void*, V, TextReader&)> static bool via(void* t, V v, TextReader& r) {
        U u{};
        if (!read(&u, v, r)) return false;
        *static_cast<T*>(t) = static_cast<T>(u);
        return true;
    }
    static bool boolean(void* t, bool v, TextReader& r) { return via<bool, &H::boolean>(t, v, r); }
    static bool integer(void* t, std::int64_t v, TextReader& r) { return via<std::int64_t, &H::integer>(t, v, r); }
    static bool unsignedInt(void* t, std::uint64_t v, TextReader& r) {
        return via<std::uint64_t, &H::unsignedInt>(t, v, r);
    }
    static bool floating(void* t, double v, TextReader& r) { return via<double, &H::floating>(t, v, r); }
};

// ---- Optionals and lists ---------------------------------------------------------------------

// Null empties it; anything else is read into a fresh value.
template <class U>
    requires detail::BuiltIn<std::optional<U>>
struct Handler<std::optional<U>> {
    using H = Handler<U>;
    static U* fresh(void* t) { return &static_cast<std::optional<U>*>(t)->emplace(); }
    static bool null(void* t, TextReader&) {
        detail::takeNull(*static_cast<std::optional<U>*>(t));
        return true;
    }
    static bool boolean(void* t, bool v, TextReader& r) { return H::boolean(fresh(t), v, r); }
    static bool integer(void* t, std::int64_t v, TextReader& r) { return H::integer(fresh(t), v, r); }
    static bool unsignedInt(void* t, std::uint64_t v, TextReader& r) { return H::unsignedInt(fresh(t), v, r); }
    static bool floating(void* t, double v, TextReader& r) { return H::floating(fresh(t), v, r); }
    static bool string(void* t, std::string& v, TextReader& r) { return H::string(fresh(t), v, r); }
    static bool object(void* t, TextReader& r) { return H::object(fresh(t), r); }
    static bool array(void* t, TextReader& r) { return H::array(fresh(t), r); }
};

template <class V> Slot listElement(Frame& f, TextReader& r) {
    auto& list = *static_cast<V*>(f.target);
    f.mark = r.context().pushIndex(list.size());
    list.emplace_back();
    return slotOf(list.back());
}

// A list of booleans has no element to point at: each one is appended as it comes.
template <class A> struct BoolAppender : Refuse<BoolAppender<A>> {
    static constexpr const char* expect = "boolean";
    static bool null(void* t, TextReader&) {
        static_cast<std::vector<bool, A>*>(t)->push_back(false);
        return true;
    }
    static bool boolean(void* t, bool v, TextReader&) {
        static_cast<std::vector<bool, A>*>(t)->push_back(v);
        return true;
    }
};

template <class A> Slot boolElement(Frame& f, TextReader& r) {
    auto& list = *static_cast<std::vector<bool, A>*>(f.target);
    f.mark = r.context().pushIndex(list.size());
    static constexpr ValueOps ops{&BoolAppender<A>::null,        &BoolAppender<A>::boolean,
                                  &BoolAppender<A>::integer,     &BoolAppender<A>::unsignedInt,
                                  &BoolAppender<A>::floating,    &BoolAppender<A>::string,
                                  &BoolAppender<A>::object,      &BoolAppender<A>::array};
    return Slot{f.target, &ops};
}

template <class U, class A>
    requires detail::BuiltIn<std::vector<U, A>>
struct Handler<std::vector<U, A>> : Refuse<Handler<std::vector<U, A>>> {
    using V = std::vector<U, A>;
    static constexpr const char* expect = detail::expected<V>();
    static constexpr FrameOps frame = [] {
        if constexpr (std::is_same_v<U, bool>) return FrameOps{nullptr, &boolElement<A>, nullptr};
        else return FrameOps{nullptr, &listElement<V>, nullptr};
    }();
    static bool null(void* t, TextReader&) {
        detail::takeNull(*static_cast<V*>(t));
        return true;
    }
    static bool array(void* t, TextReader& r) {
        static_cast<V*>(t)->clear();
        return r.push(t, frame);
    }
};

// ---- Maps ------------------------------------------------------------------------------------

// Of a key given twice the last value counts, read into a fresh value.
template <class M> Slot sortedMember(Frame& f, std::string& key, TextReader& r) {
    auto& map = *static_cast<M*>(f.target);
    f.mark = r.context().pushKey(key);
    auto [it, fresh] = map.try_emplace(std::move(key));
    if (!fresh) it->second = typename M::mapped_type{};
    return slotOf(it->second);
}

// Insertion order: a repeated key keeps the first one's place.
template <class M> Slot orderedMember(Frame& f, std::string& key, TextReader& r) {
    using Members = typename M::Container;
    auto& members = static_cast<Members&>(*static_cast<M*>(f.target));
    f.mark = r.context().pushKey(key);
    if (std::size_t i = findMember(f, members, key); i != std::string::npos) {
        members[i].second = typename M::mapped_type{};
        return slotOf(members[i].second);
    }
    members.emplace_back(std::move(key), typename M::mapped_type{});
    noteMember(f, members);
    return slotOf(members.back().second);
}

template <class M, Slot (*member)(Frame&, std::string&, TextReader&)>
struct MapHandler : Refuse<MapHandler<M, member>> {
    static constexpr const char* expect = "object";
    static constexpr FrameOps frame{member, nullptr, nullptr};
    static bool null(void* t, TextReader&) {
        detail::takeNull(*static_cast<M*>(t));
        return true;
    }
    static bool object(void* t, TextReader& r) {
        static_cast<M*>(t)->clear();
        return r.push(t, frame);
    }
};

template <class V, class C, class A>
    requires detail::BuiltIn<std::map<std::string, V, C, A>>
struct Handler<std::map<std::string, V, C, A>>
    : MapHandler<std::map<std::string, V, C, A>, &sortedMember<std::map<std::string, V, C, A>>> {};

template <class V>
    requires detail::BuiltIn<OrderedMap<V>>
struct Handler<OrderedMap<V>> : MapHandler<OrderedMap<V>, &orderedMember<OrderedMap<V>>> {};

// ---- Records ---------------------------------------------------------------------------------

template <class T> const std::vector<std::string_view>& fieldNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        const T probe{};
        qbJsonFields(probe, [&](const char* key, const auto&) { n.emplace_back(key); });
        return n;
    }();
    return names;
}

template <class T> Slot fieldSlot(T& record, std::size_t want) {
    Slot s;
    std::size_t i = 0;
    qbJsonFields(record, [&](const char*, auto& field) {
        if (i++ == want) s = slotOf(field);
    });
    return s;
}

// A key given again: its field starts over from the value a new record has. (One visit of each
// record: a visit inside a visit would build every pair of fields, for every record type.)
template <class T> void resetField(T& record, std::size_t want) {
    T fresh{};
    void* from = fieldSlot(fresh, want).target;
    std::size_t i = 0;
    qbJsonFields(record, [&](const char*, auto& field) {
        if (i++ == want) field = std::move(*static_cast<std::remove_reference_t<decltype(field)>*>(from));
    });
}

// Keys mostly come in the order of the fields, so the one after the last is tried first.
template <class T> Slot recordMember(Frame& f, std::string& key, TextReader& r) {
    const std::vector<std::string_view>& names = fieldNames<T>();
    std::size_t i = f.next;
    if (i >= names.size() || names[i] != key) {
        i = 0;
        while (i < names.size() && names[i] != key) ++i;
        if (i == names.size()) return Slot{nullptr, &skipOps()};
    }
    f.next = i + 1;
    T& record = *static_cast<T*>(f.target);
    if (i < 256) {
        std::uint64_t& word = f.seen[i / 64];
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (word & bit) resetField(record, i);
        word |= bit;
    }
    f.mark = r.context().pushKey(key);
    return fieldSlot(record, i);
}

template <class T>
    requires(detail::BuiltIn<T> && Record<T>)
struct Handler<T> : Refuse<Handler<T>> {
    static constexpr const char* expect = "object";
    static constexpr FrameOps frame{&recordMember<T>, nullptr, nullptr};
    static bool object(void* t, TextReader& r) { return r.push(t, frame); }
};

bool nullIsNotARecord(void*, TextReader& r);

// A whole text read as a record must be an object: a bare null is refused, not taken as "no record".
template <class T> inline constexpr ValueOps kRootRecordOps{&nullIsNotARecord,      &Handler<T>::boolean,
                                                            &Handler<T>::integer,   &Handler<T>::unsignedInt,
                                                            &Handler<T>::floating,  &Handler<T>::string,
                                                            &Handler<T>::object,    &Handler<T>::array};

}  // namespace stream

namespace detail {
void logReadFailure(spdlog::logger& log, std::string_view what, const std::string& error);
}  // namespace detail

template <class T> Result<T> read(std::string_view text) {
    Result<T> r;
    stream::Slot root = stream::slotOf(r.value);
    if constexpr (Record<T> && detail::BuiltIn<T>) root.ops = &stream::kRootRecordOps<T>;
    TextReader reader;
    if (!reader.run(text, root)) {
        r.value = T{};
        r.error = reader.error();
    }
    return r;
}

template <class T> Result<T> readLogged(std::string_view text, spdlog::logger* log, std::string_view what) {
    Result<T> r = read<T>(text);
    if (!r.ok() && log) detail::logReadFailure(*log, what, r.error);
    return r;
}

}  // namespace qb::json
