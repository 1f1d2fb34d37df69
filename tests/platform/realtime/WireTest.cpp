// The wire format: every record survives a round trip, every cut or corrupted message is
// refused without a crash, and limits hold on both ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/realtime/wire/LifeGuard.h"
#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"
#include "platform/realtime/wire/WireText.h"
#include "platform/text/Text.h"

namespace qb::wire {
namespace {

// A service that calls out, and is called again from there, must learn at every level that its
// object went; scopes left before, and scopes of another object, must not.
TEST(LifeGuard, MarksEveryOpenScopeOfItsObjectAndNoOther) {
    auto owner = std::make_unique<LifeGuard>();
    LifeGuard other;
    {
        // Left before the guard goes, so the guard must have forgotten it; marking it later would
        // write to a scope that no longer exists.
        LifeGuard::Scope earlier(*owner);
    }
    LifeGuard::Scope outer(*owner);
    LifeGuard::Scope unrelated(other);
    bool innerGone = false;
    // Calls itself through the captured std::function: depth 2 calls 1, which calls 0, where the
    // guard is destroyed. Four of its scopes are open then, outer and one for each depth, and all
    // four must be marked.
    std::function<void(int)> service = [&](int depth) {
        LifeGuard::Scope s(*owner);
        if (depth == 0) {
            owner.reset();
            // Asked after the guard is destroyed, so a Scope must be able to answer, and to be
            // left, without touching its guard.
            innerGone = s.gone();
            return;
        }
        service(depth - 1);
        EXPECT_TRUE(s.gone()) << "at depth " << depth;
    };
    service(2);
    EXPECT_TRUE(innerGone);
    EXPECT_TRUE(outer.gone());
    EXPECT_FALSE(unrelated.gone());
    // A guard that outlives its scopes marks nothing and stays usable.
    auto kept = std::make_unique<LifeGuard>();
    { LifeGuard::Scope a(*kept); LifeGuard::Scope b(*kept); }
    LifeGuard::Scope c(*kept);
    EXPECT_FALSE(c.gone());
}

// A reader over a message's record, after its kind byte.
WireReader bodyOf(const Bytes& message) { return WireReader(std::span<const std::uint8_t>(message).subspan(1)); }

// One sample of every record, with a decoder that re-encodes what it read.
struct Sample {
    // An encoded message, kind byte included, and the function that decodes its body and encodes
    // the result again. ok tells whether decoding worked; empty Bytes alone can't, since encode
    // also answers a refused record with them.
    const char* name;
    Bytes encoded;
    std::function<Bytes(WireReader&, bool& ok)> roundTrip;
};

// Rec is named in each call, so braces can fill the record and a lambda can convert to dec; only
// Enc is deduced. enc and dec are captured by copy because the Sample outlives this call.
template <class Rec, class Enc>
Sample sample(const char* name, const Rec& rec, Enc enc, std::function<bool(WireReader&, Rec&)> dec) {
    return {name, enc(rec), [enc, dec](WireReader& r, bool& ok) {
                Rec out;
                ok = dec(r, out);
                return ok ? enc(out) : Bytes{};
            }};
}

// The values reach different paths of the format: a negative integer, a fraction, a bool, text
// beyond ASCII, empty lists and empty strings. A record added here is picked up by the round trip,
// cut and random byte tests below.
std::vector<Sample> samples() {
    Properties props{{"campaign", std::int64_t{-7}}, {"ratio", 0.5}, {"on", true}, {"text", std::string("Ünïcødé")}};
    RoomOptionsRecord opts{12, kFlagOpen, props, {"campaign"}};
    std::vector<Sample> s;
    auto d = [](auto& r, auto& m) { return decode(r, m); };
    s.push_back(sample<Hello>("hello", {Service::Chat, "app", "1", "eu", "Ann_7c1f", 5000, kHelloLobbyStats, "0f1e2d3c"},
                              [](const Hello& m) { return encode(m); }, d));
    s.push_back(sample<Welcome>("welcome", {"7c1f", "0f1e2d3c"}, [](const Welcome& m) { return encode(m); }, d));
    s.push_back(sample<Refused>("refused", {RefuseCode::ServerFull, "full"}, [](const Refused& m) { return encode(m); }, d));
    s.push_back(sample<CreateRecord>("create", {"quiz_Alpha_1", opts}, [](const CreateRecord& m) { return encode(Msg::CreateRoom, m); }, d));
    s.push_back(sample<RoomJoinedRecord>("joined", {true, "r", opts, 1, 2, {{1, "Ann", "a1"}, {2, "Bo", "b2"}}},
                                         [](const RoomJoinedRecord& m) { return encode(m); }, d));
    s.push_back(sample<RoomListRecord>("room list", {true, {{"r1", kFlagVisible, 3, 100, {{"campaign", std::int64_t{2}}}, 4}, {"r2", 3, 0, 1, {}, 9}}, {}},
                                       [](const RoomListRecord& m) { return encode(m); }, d));
    s.push_back(sample<RoomListRecord>("room list changes", {false, {{"r3", 3, 1, 8, {}, 12}}, {"r1", "r2"}},
                                       [](const RoomListRecord& m) { return encode(m); }, d));
    s.push_back(sample<RpcRecord>("rpc",
                                  {7, "ReceiveRoomName", Target::Player, 3,
                                   {{ArgKind::Text, 0, "room"}, {ArgKind::Text, 0, "Ann_1"}, {ArgKind::Int, -5, ""}, {ArgKind::Player, 2, ""}}},
                                  [](const RpcRecord& m) { return encode(m); }, d));
    s.push_back(sample<RpcDeliveryRecord>("delivery", {3, 7, "LoadGameData", {}}, [](const RpcDeliveryRecord& m) { return encode(m); }, d));
    s.push_back(sample<MessagesRecord>("messages", {"ch", {"Ann_1", "Bo_2"}, {"hi", ""}}, [](const MessagesRecord& m) { return encode(m); }, d));
    // Status and private records have their message kind passed to both encode and decode, so d,
    // which passes none, can't serve them.
    s.push_back(sample<StatusRecord>("status", {"Ann", 2, true, "Connected"}, [](const StatusRecord& m) { return encode(Msg::StatusUpdate, m); },
                                     [](WireReader& r, StatusRecord& m) { return decode(r, m, Msg::StatusUpdate); }));
    s.push_back(sample<PrivateRecord>("private", {"Ann", "Bo", "psst"}, [](const PrivateRecord& m) { return encode(Msg::PrivateDelivery, m); },
                                      [](WireReader& r, PrivateRecord& m) { return decode(r, m, Msg::PrivateDelivery); }));
    s.push_back(sample<SubscribedRecord>("subscribed", {{"a", "b"}, {true, false}}, [](const SubscribedRecord& m) { return encode(m); }, d));
    return s;
}

TEST(Wire, EveryRecordSurvivesARoundTrip) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(s.encoded.empty());
        WireReader r = bodyOf(s.encoded);
        bool ok = false;
        Bytes again = s.roundTrip(r, ok);
        ASSERT_TRUE(ok) << r.reason();
        // Bytes are compared, not fields: a value that the decoder lost or mixed up makes the
        // second encoding differ from the first.
        EXPECT_EQ(again, s.encoded);
    }
}

TEST(Wire, EveryCutAndEveryTrailingByteIsRefused) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        // Starts at 1 because bodyOf strips the kind byte and needs it to be there; a length of 1
        // is a message with an empty body, which must be refused too.
        for (std::size_t len = 1; len < s.encoded.size(); ++len) {
            Bytes cut(s.encoded.begin(), s.encoded.begin() + static_cast<std::ptrdiff_t>(len));
            WireReader r = bodyOf(cut);
            bool ok = true;
            s.roundTrip(r, ok);
            EXPECT_FALSE(ok) << "cut at " << len;
        }
        Bytes longer = s.encoded;
        longer.push_back(0);
        WireReader r = bodyOf(longer);
        bool ok = true;
        s.roundTrip(r, ok);
        EXPECT_FALSE(ok);
        // The record itself is intact here, so the refusal has to come from checking that the body
        // was read to its end.
        EXPECT_STREQ(r.reason(), "trailing bytes");
    }
}

TEST(Wire, RandomBytesNeverCrashADecoder) {
    // A fixed seed makes the engine draw the same numbers on each run, so a crash can be repeated.
    std::mt19937 rng(1);
    auto all = samples();
    for (int i = 0; i < 20000; ++i) {
        const Sample& s = all[rng() % all.size()];
        // A copy, so damage doesn't add up from round to round. The index below spares the kind
        // byte: for a message of 10 bytes it lies between 1 and 9. The decoder's verdict is not
        // checked, as a changed byte can still leave a valid record.
        Bytes b = s.encoded;
        // Flip a few bytes of a valid message, so that decoders get deep before they fail.
        for (int k = 0; k < 3; ++k) b[1 + rng() % (b.size() - 1)] = static_cast<std::uint8_t>(rng());
        WireReader r = bodyOf(b);
        bool ok;
        s.roundTrip(r, ok);
    }
}

TEST(Wire, EncodersRefuseWhatBreaksALimit) {
    // An encoder reports a refusal by returning no bytes. kMaxName + 1 is the first length past
    // the limit.
    EXPECT_TRUE(encode(Msg::JoinRoom, NameRecord{std::string(kMaxName + 1, 'a')}).empty());
    EXPECT_TRUE(encode(PublishRecord{"ch", std::string(kMaxChatText + 1, 'a')}).empty());
    EXPECT_TRUE(encode(PublishRecord{"ch", "\xC3"}).empty()) << "not UTF-8";
    // The text alone fills kMaxMessage, so the kind byte and the other fields push the message
    // over.
    RpcRecord big{1, "m", Target::All, 0, {{ArgKind::Text, 0, std::string(kMaxMessage, 'x')}}};
    EXPECT_TRUE(encode(big).empty()) << "over the message limit";
    RpcRecord many{1, "m", Target::All, 0, std::vector<RpcArgRecord>(kMaxRpcArgs + 1)};
    EXPECT_TRUE(encode(many).empty());
    Properties tooMany;
    // The <= makes kMaxProperties + 1 entries, one too many.
    for (std::size_t i = 0; i <= kMaxProperties; ++i) tooMany["p" + std::to_string(i)] = std::int64_t{1};
    EXPECT_FALSE(validProperties(tooMany));
    EXPECT_FALSE(validProperties({{"nan", std::nan("")}}));
    CreateRecord zero{"r", {}};
    zero.options.maxPlayers = 0;
    EXPECT_TRUE(encode(Msg::CreateRoom, zero).empty());
}

TEST(Wire, TextChecks) {
    // A name has to pass more than the UTF-8 check: the empty text, control characters and
    // invisible or direction-changing ones are valid text but not valid names.
    struct Case {
        std::string text;
        bool utf8;
        bool name;
    };
    const std::vector<Case> cases = {
        {"Ann_7c1f", true, true},
        {"Викторина قناة", true, true},
        {"", true, false},
        {"tab\there", true, false},
        {"\xC0\xAF", false, false},          // overlong "/"
        {"\xED\xA0\x80", false, false},      // a surrogate
        {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
        {"\xE2\x82", false, false},          // cut
        {"😀", true, true},
        {"Ann\u202Efdp.exe", true, false},  // right-to-left override
        {"\u2066Ann\u2069", true, false},    // isolates
        {"A\u200Bnn", true, false},           // zero-width space
        {"A\u200Dnn", true, false},           // zero-width joiner
        {"\uFEFFAnn", true, false},           // byte order mark
        {"Ann\u00AD", true, false},           // soft hyphen
        {"Ann\u0085", true, false},           // a C1 control
        {"Ann\u2028Bo", true, false},         // line separator
        {"Ann\U000E0041", true, false},       // a tag character
        {"Ann\u061C", true, false},           // Arabic letter mark
        {"عبد الله", true, true},
        {"Ann\u00A0Bo", true, true},          // a no-break space is seen as a space
    };
    // Failures print through logSafe, since the texts hold control characters, direction marks and
    // broken UTF-8.
    for (const Case& c : cases) {
        EXPECT_EQ(text::isValidUtf8(c.text), c.utf8) << text::logSafe(c.text);
        EXPECT_EQ(isValidName(c.text, kMaxName), c.name) << text::logSafe(c.text);
    }
}

TEST(Packets, BatchesSplitAtTheLimitAndReadBackInOrder) {
    PacketBuilder b;
    std::vector<Bytes> sent;
    for (int i = 0; i < 40; ++i) {
        // Uneven sizes from 1 to at most 5000: message 0 has 1 byte, message 5 has 1 + 4985 =
        // 4986, and message 6 has 1 + 5982 % 5000 = 983. After the kind byte each is filled with
        // its own number, so a mix-up shows.
        Bytes m(1 + static_cast<std::size_t>(i) * 997 % 5000, static_cast<std::uint8_t>(i));
        m[0] = static_cast<std::uint8_t>(Msg::Rpc);
        ASSERT_TRUE(b.add(m));
        sent.push_back(m);
    }
    // A message over the limit and an empty one are refused, and must leave the batch as it was;
    // the comparison at the end would show a trace of them.
    EXPECT_FALSE(b.add(Bytes(kMaxMessage + 1, 1)));
    EXPECT_FALSE(b.add({}));
    auto packets = b.take();
    EXPECT_TRUE(b.empty());
    EXPECT_GT(packets.size(), 1u);
    std::vector<Bytes> got;
    for (const Bytes& p : packets) {
        EXPECT_LE(p.size(), kMaxPacket);
        PacketReader r(p);
        std::span<const std::uint8_t> m;
        while (r.next(m)) got.emplace_back(m.begin(), m.end());
        // next() returns false both at the end of a packet and on broken framing, so failed() has
        // to tell which it was.
        EXPECT_FALSE(r.failed()) << r.reason();
    }
    EXPECT_EQ(got, sent);
}

TEST(Packets, ReaderRefusesBrokenFraming) {
    struct Case {
        const char* what;
        Bytes packet;
        const char* reason;
    };
    // A packet is two magic bytes, the version, then messages with their length in front. The high
    // bit of a length byte says that another follows: 0x80 alone is a cut length, and four of them
    // are refused as too long. A length of 5 with two bytes behind it is a truncated message.
    const std::vector<Case> cases = {
        {"too short", {kMagic0}, "not a packet of this protocol"},
        {"wrong magic", {1, 2, kProtocolVersion, 1, 1}, "not a packet of this protocol"},
        {"another version", {kMagic0, kMagic1, 99, 1, 1}, "protocol version mismatch"},
        {"header only", {kMagic0, kMagic1, kProtocolVersion}, "empty packet"},
        {"zero length", {kMagic0, kMagic1, kProtocolVersion, 0}, "empty message"},
        {"length past the end", {kMagic0, kMagic1, kProtocolVersion, 5, 1, 2}, "truncated message"},
        {"endless length", {kMagic0, kMagic1, kProtocolVersion, 0x80, 0x80, 0x80, 0x80}, "length too long"},
        {"cut length", {kMagic0, kMagic1, kProtocolVersion, 0x80}, "truncated length"},
        {"over the message limit", {kMagic0, kMagic1, kProtocolVersion, 0xFF, 0xFF, 0x03}, "message too large"},
    };
    for (const Case& c : cases) {
        PacketReader r(c.packet);
        std::span<const std::uint8_t> m;
        // Any messages ahead of the fault are skipped; the loop ends when the reader refuses, and
        // only then is the reason looked at.
        while (r.next(m)) {
        }
        EXPECT_TRUE(r.failed()) << c.what;
        EXPECT_STREQ(r.reason(), c.reason) << c.what;
    }
}

}  // namespace
}  // namespace qb::wire
