#pragma once
// Records for the tests of platform/json: every field type of Json.h, and fields whose codecs
// come from elsewhere.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace jt {

enum class Mode { First = 0, Third = 2 };

struct Inner {
    std::optional<std::string> name;
    int id = 0;
};
QB_JSON_RECORD(Inner, name, id);

struct Outer {
    std::optional<std::string> title;
    int count = 7;
    long long big = 0;
    bool on = false;
    float rate = 0;
    double weight = 0;
    Mode mode = Mode::First;
    int questIndex = 5;  // run-time only
    std::vector<Inner> items;
    std::vector<std::string> tags;
    std::map<std::string, int> scores;
    std::optional<Inner> extra;
    std::vector<int> picks = {1, 2};
};
QB_JSON_RECORD(Outer, title, count, big, on, rate, weight, mode, items, tags, scores, extra, picks);

struct Num {
    float f = 0;
    double d = 0;
};
QB_JSON_RECORD(Num, f, d);

struct Loose {
    qb::json::Json any;
    qb::json::OrderedMap<int> ordered;
    std::vector<std::optional<std::string>> texts;
    unsigned short small = 0;
    std::vector<bool> flags;
};
QB_JSON_RECORD(Loose, any, ordered, texts, small, flags);

inline Outer sample() {
    Outer o;
    o.title = "Quiz \"one\"";
    o.count = 3;
    o.big = 9007199254740993LL;
    o.on = true;
    o.rate = 67.0f;
    o.weight = 0.25;
    o.mode = Mode::Third;
    o.questIndex = 11;
    o.items = {Inner{"a", 1}, Inner{std::nullopt, 2}};
    o.tags = {"x", "y"};
    o.scores = {{"b", 2}, {"a", 1}};
    o.picks = {};
    return o;
}

// Codecs from outside Json.h, which the text reader and writer reach through a document.

// A point written as [x, y].
struct Point {
    int x = 0;
    int y = 0;
};

// A codec that takes null: null is "unset", written back as null.
struct Level {
    int value = 0;
};

// An enum with a codec of its own: its names, not its numbers.
enum class Colour { Red, Green };

}  // namespace jt

namespace qb::json {
template <> struct Codec<jt::Point> {
    static void write(Json& out, const jt::Point& p) { out = Json::array({p.x, p.y}); }
    static bool read(const Json& in, jt::Point& out, ReadContext& cx) {
        if (!in.is_array() || in.size() != 2 || !in[0].is_number_integer() || !in[1].is_number_integer())
            return cx.fail("expected [x, y]");
        out = jt::Point{in[0].get<int>(), in[1].get<int>()};
        return true;
    }
};
template <> struct Codec<jt::Level> {
    static constexpr bool readsNull = true;
    static void write(Json& out, const jt::Level& l) {
        if (l.value < 0) out = nullptr;
        else out = l.value;
    }
    static bool read(const Json& in, jt::Level& out, ReadContext& cx) {
        if (in.is_null()) out.value = -1;
        else if (in.is_number_unsigned()) out.value = in.get<int>();
        else return cx.fail("expected a level");
        return true;
    }
};
template <> struct Codec<jt::Colour> {
    static void write(Json& out, jt::Colour c) { out = c == jt::Colour::Red ? "red" : "green"; }
    static bool read(const Json& in, jt::Colour& out, ReadContext& cx) {
        if (in == "red") out = jt::Colour::Red;
        else if (in == "green") out = jt::Colour::Green;
        else return cx.fail("expected a colour name");
        return true;
    }
};
}  // namespace qb::json

namespace jt {

struct Custom {
    Point at;
    std::vector<Point> path;
    Level level;
    Colour colour = Colour::Red;
    std::optional<Colour> maybe;
    Inner inner{"preset", 9};  // a nested record whose own defaults differ from a new Inner's
    std::map<std::string, Point> named;
};
QB_JSON_RECORD(Custom, at, path, level, colour, maybe, inner, named);

}  // namespace jt
