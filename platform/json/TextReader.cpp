/*
 * Turns the parser's events into values written straight to their targets, with a stack of open
 * objects and arrays in place of recursion. Each value event asks next() for a slot and calls that
 * slot's handler, which stores the value or pushes a frame for a container. In an object, key()
 * must choose the slot before the value arrives; in an array, the slot is made on demand. The
 * closing event pops the frame and then finishes the container as a value of its parent. Any false
 * return stops the parse, and run() reports the reason.
 */
#include "platform/json/TextReader.h"

#include <exception>

namespace qb::json {

namespace stream {

namespace {

// Containers push a frame too, with a null target, so that whatever is nested in a skipped value
// is skipped as well and still counts towards kMaxDepth.
struct Skip {
    static bool null(void*, TextReader&) { return true; }
    static bool boolean(void*, bool, TextReader&) { return true; }
    static bool integer(void*, std::int64_t, TextReader&) { return true; }
    static bool unsignedInt(void*, std::uint64_t, TextReader&) { return true; }
    static bool floating(void*, double, TextReader&) { return true; }
    static bool string(void*, std::string&, TextReader&) { return true; }
    static bool object(void*, TextReader& r);
    static bool array(void*, TextReader& r);
};

constexpr ValueOps kSkip{&Skip::null,     &Skip::boolean, &Skip::integer, &Skip::unsignedInt,
                         &Skip::floating, &Skip::string,  &Skip::object,  &Skip::array};

Slot skipMember(Frame&, std::string&, TextReader&) { return Slot{nullptr, &kSkip}; }
Slot skipElement(Frame&, TextReader&) { return Slot{nullptr, &kSkip}; }

constexpr FrameOps kSkipObject{&skipMember, nullptr, nullptr};
constexpr FrameOps kSkipArray{nullptr, &skipElement, nullptr};

bool Skip::object(void*, TextReader& r) { return r.push(nullptr, kSkipObject); }
bool Skip::array(void*, TextReader& r) { return r.push(nullptr, kSkipArray); }

}  // namespace

const ValueOps& skipOps() { return kSkip; }

// Members go straight to the end of their object, found again when a key repeats (the last
// value wins, in the first one's place).
Slot jsonMember(Frame& f, std::string& key, TextReader&) {
    // Seen as its underlying vector, the object can be indexed by position. Appending may move the
    // earlier members, but their values are complete by then, so no open frame points into them.
    auto& members = static_cast<Json::object_t::Container&>(static_cast<Json*>(f.target)->get_ref<Json::object_t&>());
    if (std::size_t i = findMember(f, members, key); i != std::string::npos) {
        members[i].second = Json();
        return slotOf(members[i].second);
    }
    // Appending directly avoids the map's own search for the key, which findMember has just done.
    members.emplace_back(std::move(key), Json());
    noteMember(f, members);
    return slotOf(members.back().second);
}

Slot jsonElement(Frame& f, TextReader&) {
    auto& elements = static_cast<Json*>(f.target)->get_ref<Json::array_t&>();
    elements.emplace_back();
    return slotOf(elements.back());
}

const FrameOps kJsonObject{&jsonMember, nullptr, nullptr};
const FrameOps kJsonArray{nullptr, &jsonElement, nullptr};

bool nullIsNotARecord(void*, TextReader& r) { return r.fail("expected object, got null"); }

}  // namespace stream

bool TextReader::push(void* target, const stream::FrameOps& ops, std::unique_ptr<stream::FrameExtra> extra) {
    // With kMaxDepth at 512, the 512th open container is accepted and the 513th refused. Adding a
    // frame may move the others, so a Frame reference taken before a push must not be used after
    // it.
    if (frames_.size() >= kMaxDepth) {
        if (error_.empty()) error_ = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    stream::Frame& f = frames_.emplace_back();
    f.target = target;
    f.ops = &ops;
    f.extra = std::move(extra);
    return true;
}

// Call it once for each value: in an array, asking for the slot also appends the element.
stream::Slot TextReader::next() {
    if (frames_.empty()) return root_;
    stream::Frame& top = frames_.back();
    if (top.ops->element) return top.ops->element(top, *this);
    return pending_;
}

// Cuts the path back to the enclosing container, for example from "campaigns[2]" to "campaigns". A
// refused value never gets here, as its failure has already recorded the path.
void TextReader::valueDone() {
    if (frames_.empty()) return;
    stream::Frame& top = frames_.back();
    if (top.mark != stream::kNoMark) {
        cx_.pop(top.mark);
        top.mark = stream::kNoMark;
    }
}

bool TextReader::close() {
    stream::Frame& top = frames_.back();
    // The hook runs before the pop because it may read what the frame owns, and while the path
    // still names this container.
    if (top.ops->close && !top.ops->close(top, *this)) return false;
    frames_.pop_back();
    valueDone();
    return true;
}

bool TextReader::null() {
    stream::Slot s = next();
    if (!s.ops->null(s.target, *this)) return false;
    valueDone();
    return true;
}

bool TextReader::boolean(bool v) {
    stream::Slot s = next();
    if (!s.ops->boolean(s.target, v, *this)) return false;
    valueDone();
    return true;
}

bool TextReader::number_integer(number_integer_t v) {
    stream::Slot s = next();
    if (!s.ops->integer(s.target, v, *this)) return false;
    valueDone();
    return true;
}

bool TextReader::number_unsigned(number_unsigned_t v) {
    stream::Slot s = next();
    if (!s.ops->unsignedInt(s.target, v, *this)) return false;
    valueDone();
    return true;
}

bool TextReader::number_float(number_float_t v, const string_t&) {
    stream::Slot s = next();
    if (!s.ops->floating(s.target, v, *this)) return false;
    valueDone();
    return true;
}

bool TextReader::string(string_t& v) {
    stream::Slot s = next();
    if (!s.ops->string(s.target, v, *this)) return false;
    valueDone();
    return true;
}

bool TextReader::binary(binary_t&) {
    if (error_.empty()) error_ = "binary values are not JSON";
    return false;
}

bool TextReader::start_object(std::size_t) {
    stream::Slot s = next();
    // No valueDone() here: the value ends only when close() has popped its frame.
    return s.ops->object(s.target, *this);
}

bool TextReader::key(string_t& k) {
    stream::Frame& top = frames_.back();
    // The handler may move the key's text away, so k is not to be read afterwards.
    pending_ = top.ops->member(top, k, *this);
    return true;
}

bool TextReader::end_object() { return close(); }

bool TextReader::start_array(std::size_t) {
    stream::Slot s = next();
    return s.ops->array(s.target, *this);
}

bool TextReader::end_array() { return close(); }

bool TextReader::parse_error(std::size_t, const std::string&, const Json::exception& ex) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without the bracket.
    std::string_view what = ex.what();
    if (what.starts_with('[')) {
        if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    if (error_.empty()) error_ = std::string(what);
    return false;
}

// Nothing is reset at the start, so a reader serves for one text.
bool TextReader::run(std::string_view text, stream::Slot root) {
    // The parser takes a NUL byte for the end of the text; JSON has no place for one anyway.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        error_ = "NUL byte at offset " + std::to_string(nul);
        return false;
    }
    root_ = root;
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), this);
    } catch (const std::exception& e) {
        // An error in error_ hides the one in the context, so it is set only when neither holds a
        // message.
        if (error().empty()) error_ = e.what();
        ok = false;
    }
    // A codec that refused a value without saying why.
    if (!ok && error().empty()) cx_.fail("invalid value");
    return ok && error().empty();
}

}  // namespace qb::json
