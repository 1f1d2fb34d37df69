/*
 * Turns each record into message bytes and back. Records carry no field tags, so each decoder must
 * read in exactly the order its encoder writes; changing one side alone shifts everything after
 * the change. Options, properties, players, names and arguments go through paired write and read
 * helpers. Writers carry on past a bad field after marking the WireWriter invalid, and
 * buildMessage drops the output at the end. Readers note a failure in the WireReader, which stops
 * the loops, and finish() gives the result, so a record is only meaningful when decode returned
 * true. The validators run the same writers on a scratch buffer.
 */
#include "platform/realtime/wire/Messages.h"

#include <cmath>

#include "platform/realtime/wire/WireText.h"

namespace qb::wire {

namespace {

// Smallest encoded sizes, for the plausibility check on list lengths.
constexpr std::size_t kMinText = 2;
// An empty name, the kind byte and a one-byte bool as the smallest value: 4 bytes. These sizes
// must stay lower bounds, since one set too high would refuse valid lists.
constexpr std::size_t kMinProperty = kMinText + 1 + 1;
// A four-byte actor and two empty texts: 4 + 2 + 2 = 8, so a claimed list of 10 players needs at
// least 80 more bytes to be plausible.
constexpr std::size_t kMinPlayer = 4 + kMinText + kMinText;
// The name, three one-byte fields, the two-byte count of an empty property set and the four-byte
// order: 2 + 3 + 2 + 4 = 11.
constexpr std::size_t kMinListing = kMinText + 3 + 2 + 4;

// Writes the count, then name, kind byte and value for each property. The kind byte has to precede
// the value because readProps picks its read call from it.
void writeProps(WireWriter& w, const Properties& props) {
    w.count(props.size(), kMaxProperties);
    for (const auto& [name, value] : props) {
        w.text(name, kMaxPropertyName);
        // readProps fails on an empty name, so it is refused here too. Marking does not stop the
        // loop; whoever owns the writer checks invalid() afterwards.
        if (name.empty()) w.markInvalid();
        if (auto* i = std::get_if<std::int64_t>(&value)) {
            w.u8(static_cast<std::uint8_t>(PropKind::Int));
            w.i64(*i);
        } else if (auto* d = std::get_if<double>(&value)) {
            // One NaN or infinity invalidates the whole set, not just this property.
            if (!std::isfinite(*d)) w.markInvalid();
            w.u8(static_cast<std::uint8_t>(PropKind::Real));
            w.f64(*d);
        } else if (auto* b = std::get_if<bool>(&value)) {
            w.u8(static_cast<std::uint8_t>(PropKind::Bool));
            w.boolean(*b);
        } else {
            w.u8(static_cast<std::uint8_t>(PropKind::Text));
            // Text is what remains after the three tests above. If PropValue gained another type
            // without its own branch, std::get would throw std::bad_variant_access here.
            w.text(std::get<std::string>(value), kMaxPropertyText);
        }
    }
}

// Replaces the content of props. After a failure it may still hold the properties read before the
// fault, so the caller must go by the reader's state.
void readProps(WireReader& r, Properties& props) {
    props.clear();
    std::size_t n = r.count(kMaxProperties, kMinProperty, "too many properties");
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        std::string name = r.text(kMaxPropertyName, "property name too long");
        if (name.empty()) r.fail("empty property name");
        auto kind = static_cast<PropKind>(r.u8());
        PropValue v;
        switch (kind) {
            case PropKind::Int: v = r.i64(); break;
            case PropKind::Real: v = r.f64(); break;
            case PropKind::Bool: v = r.boolean(); break;
            case PropKind::Text: v = r.text(kMaxPropertyText, "property text too long"); break;
            // An unknown kind cannot be skipped, because nothing tells how long its value is.
            default: r.fail("unknown property kind");
        }
        // Returning before the emplace keeps a value whose read failed out of props.
        if (r.failed()) return;
        // emplace keeps the first value and reports false for a repeated name, so "a" = 1 followed
        // by "a" = 2 fails instead of silently dropping the second.
        if (!props.emplace(std::move(name), std::move(v)).second) r.fail("property listed twice");
    }
}

// Applies the same isValidName test as readNames, with the same byte limit, so a name the peer
// would reject as "bad name" makes the message invalid here.
void writeNames(WireWriter& w, const std::vector<std::string>& names, std::size_t maxCount, std::size_t maxBytes) {
    w.count(names.size(), maxCount);
    for (const auto& n : names) {
        w.text(n, maxBytes);
        if (!isValidName(n, maxBytes)) w.markInvalid();
    }
}

void readNames(WireReader& r, std::vector<std::string>& names, std::size_t maxCount, std::size_t maxBytes) {
    names.clear();
    std::size_t n = r.count(maxCount, kMinText, "too many names");
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        std::string s = r.text(maxBytes, "name too long");
        // The failed() guard keeps an overlong or truncated text from being judged a second time
        // as "bad name".
        if (!r.failed() && !isValidName(s, maxBytes)) r.fail("bad name");
        // The name is added even when it has just failed; the loop then ends, and the list is not
        // to be used.
        names.push_back(std::move(s));
    }
}

void writeOptions(WireWriter& w, const RoomOptionsRecord& o) {
    // Clearing the known flag bits must leave nothing: kFlagOpen alone passes, while a bit outside
    // the two flags invalidates the record. A room for 0 players is refused as well.
    if (o.maxPlayers == 0 || (o.flags & ~(kFlagOpen | kFlagVisible)) != 0) w.markInvalid();
    w.u8(o.maxPlayers);
    w.u8(o.flags);
    writeProps(w, o.properties);
    writeNames(w, o.lobbyProperties, kMaxLobbyProperties, kMaxPropertyName);
}

void readOptions(WireReader& r, RoomOptionsRecord& o) {
    o.maxPlayers = r.u8();
    o.flags = r.u8();
    // Both range checks run only on bytes that were really read, so a truncated message is not
    // reported as a room for 0 players.
    if (!r.failed() && o.maxPlayers == 0) r.fail("max players 0");
    if (!r.failed() && (o.flags & ~(kFlagOpen | kFlagVisible)) != 0) r.fail("unknown room flag");
    readProps(r, o.properties);
    readNames(r, o.lobbyProperties, kMaxLobbyProperties, kMaxPropertyName);
}

void writePlayer(WireWriter& w, const PlayerRecord& p) {
    w.i32(p.actor);
    w.text(p.nick, kMaxName);
    w.text(p.userId, kMaxName);
}

void readPlayer(WireReader& r, PlayerRecord& p) {
    p.actor = r.i32();
    p.nick = r.text(kMaxName, "nick name too long");
    p.userId = r.text(kMaxName, "user id too long");
    // Actor numbers on the wire start at 1, so the record's default of 0 fails. The test follows
    // both texts, which means an overlong nick is reported before a bad actor.
    if (!r.failed() && p.actor <= 0) r.fail("actor number not positive");
}

// Each argument is its kind byte and then only the member that kind uses: value for Int and
// Player, text for Text. The other member is not sent.
void writeArgs(WireWriter& w, const std::vector<RpcArgRecord>& args) {
    w.count(args.size(), kMaxRpcArgs);
    for (const auto& a : args) {
        w.u8(static_cast<std::uint8_t>(a.kind));
        switch (a.kind) {
            case ArgKind::Int: w.i32(a.value); break;
            case ArgKind::Player: w.i32(a.value); break;
            case ArgKind::Text: w.text(a.text, kMaxMessage); break;
            // The kind byte is already in the buffer by now; that does no harm, as an invalid
            // writer's output is discarded as a whole.
            default: w.markInvalid();
        }
    }
}

void readArgs(WireReader& r, std::vector<RpcArgRecord>& args) {
    args.clear();
    // The smallest argument is an empty text, 1 + 2 = 3 bytes; an Int or a Player takes 1 + 4 = 5.
    std::size_t n = r.count(kMaxRpcArgs, 1 + kMinText, "too many arguments");
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        RpcArgRecord a;
        a.kind = static_cast<ArgKind>(r.u8());
        switch (a.kind) {
            case ArgKind::Int: a.value = r.i32(); break;
            case ArgKind::Player:
                a.value = r.i32();
                // A player argument carries an actor number and follows the same rule as
                // readPlayer: 0 and negatives fail. A plain Int may have any value.
                if (!r.failed() && a.value <= 0) r.fail("player argument not an actor");
                break;
            case ArgKind::Text: a.text = r.text(kMaxMessage, "argument too long"); break;
            default: r.fail("unknown argument kind");
        }
        args.push_back(std::move(a));
    }
}

// withUser must agree with the kind test in the StatusRecord decoder. The message text is written
// even when hasMessage is false, so the layout does not depend on that flag.
void writeStatus(WireWriter& w, const StatusRecord& s, bool withUser) {
    if (withUser) w.text(s.user, kMaxName);
    w.i32(s.status);
    w.boolean(s.hasMessage);
    w.text(s.message, kMaxStatusText);
}

}  // namespace

bool validProperties(const Properties& p, std::size_t maxCount) {
    Bytes scratch;
    WireWriter w(scratch);
    // Tested before encoding, so an oversized set costs no work. maxCount can only tighten the
    // limit, because writeProps still applies kMaxProperties.
    if (p.size() > maxCount) return false;
    writeProps(w, p);
    return !w.invalid();
}

// The size includes the count field, so an empty set does not give 0 and 0 is left to mean a
// broken limit. One bool named "ab" gives 2 + (2 + 2) + 1 + 1 = 8.
std::size_t propertiesSize(const Properties& p) {
    Bytes scratch;
    WireWriter w(scratch);
    writeProps(w, p);
    return w.invalid() ? 0 : scratch.size();
}

// Checks the arguments one by one and their number. Whether the finished message fits kMaxMessage
// is decided only in buildMessage.
bool validArgs(const std::vector<RpcArgRecord>& args) {
    Bytes scratch;
    WireWriter w(scratch);
    writeArgs(w, args);
    return !w.invalid();
}

// --- encoders ---------------------------------------------------------------------------------

Bytes encode(Msg kind) {
    // The body writes nothing, so the message is the single kind byte.
    return buildMessage(kind, [](WireWriter&) {});
}

Bytes encode(const Hello& h) {
    return buildMessage(Msg::Hello, [&](WireWriter& w) {
        // Every field is written even when empty, so a client without a ticket still sends a
        // zero-length text; the decoder reads all eight unconditionally.
        w.u8(static_cast<std::uint8_t>(h.service));
        w.text(h.appId, kMaxName);
        w.text(h.appVersion, kMaxName);
        w.text(h.region, kMaxName);
        w.text(h.name, kMaxName);
        w.u32(h.keepAliveMs);
        w.u8(h.flags);
        w.text(h.ticket, kMaxName);
    });
}

Bytes encode(const Welcome& m) {
    return buildMessage(Msg::Welcome, [&](WireWriter& w) {
        w.text(m.userId, kMaxName);
        w.text(m.ticket, kMaxName);
    });
}

Bytes encode(const Refused& m) {
    return buildMessage(Msg::Refused, [&](WireWriter& w) {
        w.u16(static_cast<std::uint16_t>(m.code));
        w.text(m.message, kMaxStatusText);
    });
}

Bytes encode(const OpFailed& m) {
    return buildMessage(Msg::OpFailed, [&](WireWriter& w) {
        w.u8(static_cast<std::uint8_t>(m.op));
        w.u16(m.code);
        w.text(m.message, kMaxStatusText);
    });
}

Bytes encode(Msg kind, const NameRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) { w.text(m.name, kMaxName); });
}

Bytes encode(Msg kind, const CreateRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) {
        w.text(m.name, kMaxName);
        writeOptions(w, m.options);
    });
}

Bytes encode(Msg kind, const PlayerRecord& m) {
    // Uses the same writePlayer as the player list in RoomJoined, so a player has one layout in
    // both messages.
    return buildMessage(kind, [&](WireWriter& w) { writePlayer(w, m); });
}

Bytes encode(const RoomJoinedRecord& m) {
    return buildMessage(Msg::RoomJoined, [&](WireWriter& w) {
        w.boolean(m.created);
        w.text(m.name, kMaxName);
        writeOptions(w, m.options);
        w.i32(m.master);
        w.i32(m.self);
        w.count(m.players.size(), kMaxRoomPlayers);
        // Players go out in vector order. No index is sent, so this order is all that tells the
        // receiver who joined first.
        for (const auto& p : m.players) writePlayer(w, p);
    });
}

Bytes encode(const RoomListRecord& m) {
    return buildMessage(Msg::RoomList, [&](WireWriter& w) {
        w.boolean(m.full);
        // The count limit is loose for both lists; a long list can also be refused by the
        // kMaxMessage test on the finished message, and then the caller gets empty bytes.
        w.count(m.rooms.size(), 0xFFFF);
        for (const auto& room : m.rooms) {
            w.text(room.name, kMaxName);
            w.u8(room.flags);
            w.u8(room.players);
            w.u8(room.maxPlayers);
            writeProps(w, room.properties);
            w.u32(room.order);
        }
        w.count(m.removed.size(), 0xFFFF);
        for (const auto& name : m.removed) w.text(name, kMaxName);
    });
}

Bytes encode(const LobbyStatsRecord& m) {
    return buildMessage(Msg::LobbyStats, [&](WireWriter& w) {
        w.text(m.lobby, kMaxName);
        w.u32(m.playersInLobby);
        w.u32(m.rooms);
        w.u32(m.playersInRooms);
    });
}

Bytes encode(Msg kind, const CodeRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) {
        w.u16(m.code);
        w.text(m.message, kMaxStatusText);
    });
}

Bytes encode(Msg kind, const ActorRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) { w.i32(m.actor); });
}

Bytes encode(const PlayerChangedRecord& m) {
    return buildMessage(Msg::PlayerChanged, [&](WireWriter& w) {
        w.i32(m.actor);
        w.text(m.nick, kMaxName);
    });
}

Bytes encode(Msg kind, const PropertiesRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) { writeProps(w, m.properties); });
}

Bytes encode(Msg kind, const FlagsRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) {
        constexpr std::uint8_t all = kFlagOpen | kFlagVisible;
        // Both bytes may use only the known flags. A value bit may be clear while its mask bit is
        // set: mask = kFlagOpen with values = 0 asks for the open flag to be turned off.
        if ((m.mask & ~all) != 0 || (m.values & ~all) != 0) w.markInvalid();
        w.u8(m.mask);
        w.u8(m.values);
    });
}

Bytes encode(Msg kind, const NamesRecord& m) {
    // The record is shared by channel lists and lobby property lists, which have different limits.
    // A new chat kind has to be added here, or it gets the lobby property limits.
    const bool chat = kind == Msg::Subscribe || kind == Msg::Unsubscribe || kind == Msg::Unsubscribed;
    return buildMessage(kind, [&](WireWriter& w) {
        if (chat) writeNames(w, m.names, kMaxChannelsPerRequest, kMaxName);
        else writeNames(w, m.names, kMaxLobbyProperties, kMaxPropertyName);
    });
}

Bytes encode(const RpcRecord& m) {
    return buildMessage(Msg::Rpc, [&](WireWriter& w) {
        w.i32(m.view);
        w.text(m.method, kMaxMethodName);
        // The range test relies on Target::Player being the highest enumerator; a target added
        // after it would be refused here and in the decoder.
        if (m.method.empty() || m.target > Target::Player) w.markInvalid();
        w.u8(static_cast<std::uint8_t>(m.target));
        // Sent for every target, not just Target::Player, so the layout stays fixed.
        w.i32(m.targetActor);
        writeArgs(w, m.args);
    });
}

Bytes encode(const RpcDeliveryRecord& m) {
    return buildMessage(Msg::RpcDelivery, [&](WireWriter& w) {
        w.i32(m.sender);
        w.i32(m.view);
        w.text(m.method, kMaxMethodName);
        writeArgs(w, m.args);
    });
}

Bytes encode(const PublishRecord& m) {
    return buildMessage(Msg::Publish, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.text(m.text, kMaxChatText);
    });
}

Bytes encode(Msg kind, const StatusRecord& m) {
    // Only StatusUpdate carries the user.
    return buildMessage(kind, [&](WireWriter& w) { writeStatus(w, m, kind == Msg::StatusUpdate); });
}

Bytes encode(Msg kind, const PrivateRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) {
        w.text(m.user, kMaxName);
        // Only a delivery has the partner field. The decoder must be given the same kind, or it
        // would take the text for the partner or the partner for the text.
        if (kind == Msg::PrivateDelivery) w.text(m.partner, kMaxName);
        w.text(m.text, kMaxChatText);
    });
}

Bytes encode(const SubscribedRecord& m) {
    return buildMessage(Msg::Subscribed, [&](WireWriter& w) {
        if (m.channels.size() != m.results.size()) w.markInvalid();
        w.count(m.channels.size(), kMaxChannelsPerRequest);
        for (std::size_t i = 0; i < m.channels.size(); ++i) {
            w.text(m.channels[i], kMaxName);
            // With lists of different lengths the message is already invalid, but the loop still
            // runs; the index test keeps it from reading past the end of results.
            w.boolean(i < m.results.size() && m.results[i]);
        }
    });
}

Bytes encode(const MessagesRecord& m) {
    return buildMessage(Msg::Messages, [&](WireWriter& w) {
        if (m.senders.size() != m.texts.size()) w.markInvalid();
        w.text(m.channel, kMaxName);
        w.count(m.texts.size(), kMaxBatchMessages);
        // Bounded by both lists for the same reason: a length mismatch has been marked above, yet
        // neither list may be read past its end.
        for (std::size_t i = 0; i < m.texts.size() && i < m.senders.size(); ++i) {
            w.text(m.senders[i], kMaxName);
            w.text(m.texts[i], kMaxChatText);
        }
    });
}

Bytes encode(Msg kind, const UserChannelRecord& m) {
    return buildMessage(kind, [&](WireWriter& w) {
        w.text(m.channel, kMaxName);
        w.text(m.user, kMaxName);
    });
}

// --- decoders ---------------------------------------------------------------------------------

bool decode(WireReader& r, Hello& m) {
    auto service = r.u8();
    // The raw byte is compared before it is turned into a Service, so an unknown number ends in a
    // failure. The cast below runs regardless, and m.service counts only if finish() returns true.
    if (!r.failed() && service != static_cast<std::uint8_t>(Service::Rooms) &&
        service != static_cast<std::uint8_t>(Service::Chat) &&
        service != static_cast<std::uint8_t>(Service::Voice))
        r.fail("unknown service");
    m.service = static_cast<Service>(service);
    m.appId = r.text(kMaxName, "app id too long");
    m.appVersion = r.text(kMaxName, "app version too long");
    m.region = r.text(kMaxName, "region too long");
    m.name = r.text(kMaxName, "name too long");
    m.keepAliveMs = r.u32();
    m.flags = r.u8();
    m.ticket = r.text(kMaxName, "ticket too long");
    return r.finish();
}

bool decode(WireReader& r, Welcome& m) {
    m.userId = r.text(kMaxName, "user id too long");
    m.ticket = r.text(kMaxName, "ticket too long");
    return r.finish();
}

bool decode(WireReader& r, Refused& m) {
    m.code = static_cast<RefuseCode>(r.u16());
    m.message = r.text(kMaxStatusText, "message too long");
    return r.finish();
}

bool decode(WireReader& r, OpFailed& m) {
    m.op = static_cast<Msg>(r.u8());
    m.code = r.u16();
    m.message = r.text(kMaxStatusText, "message too long");
    return r.finish();
}

bool decode(WireReader& r, NameRecord& m) {
    m.name = r.text(kMaxName, "name too long");
    return r.finish();
}

bool decode(WireReader& r, CreateRecord& m) {
    m.name = r.text(kMaxName, "room name too long");
    readOptions(r, m.options);
    return r.finish();
}

bool decode(WireReader& r, PlayerRecord& m) {
    readPlayer(r, m);
    return r.finish();
}

bool decode(WireReader& r, RoomJoinedRecord& m) {
    m.created = r.boolean();
    m.name = r.text(kMaxName, "room name too long");
    readOptions(r, m.options);
    m.master = r.i32();
    m.self = r.i32();
    // The count is checked against kMinPlayer before the loop, so a short message claiming many
    // players fails without building them.
    std::size_t n = r.count(kMaxRoomPlayers, kMinPlayer, "too many players");
    m.players.clear();
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        PlayerRecord p;
        readPlayer(r, p);
        m.players.push_back(std::move(p));
    }
    return r.finish();
}

bool decode(WireReader& r, RoomListRecord& m) {
    m.full = r.boolean();
    std::size_t n = r.count(0xFFFF, kMinListing, "too many rooms");
    m.rooms.clear();
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        RoomListing l;
        l.name = r.text(kMaxName, "room name too long");
        l.flags = r.u8();
        l.players = r.u8();
        l.maxPlayers = r.u8();
        readProps(r, l.properties);
        l.order = r.u32();
        m.rooms.push_back(std::move(l));
    }
    // n is reused for the second list. If a room above failed, the reader is still failed and the
    // loop below adds nothing, but removed is cleared all the same.
    n = r.count(0xFFFF, kMinText, "too many removed rooms");
    m.removed.clear();
    for (std::size_t i = 0; i < n && !r.failed(); ++i) m.removed.push_back(r.text(kMaxName, "room name too long"));
    return r.finish();
}

bool decode(WireReader& r, LobbyStatsRecord& m) {
    m.lobby = r.text(kMaxName, "lobby name too long");
    m.playersInLobby = r.u32();
    m.rooms = r.u32();
    m.playersInRooms = r.u32();
    return r.finish();
}

bool decode(WireReader& r, CodeRecord& m) {
    m.code = r.u16();
    m.message = r.text(kMaxStatusText, "message too long");
    return r.finish();
}

bool decode(WireReader& r, ActorRecord& m) {
    m.actor = r.i32();
    return r.finish();
}

bool decode(WireReader& r, PlayerChangedRecord& m) {
    m.actor = r.i32();
    m.nick = r.text(kMaxName, "nick name too long");
    return r.finish();
}

bool decode(WireReader& r, PropertiesRecord& m) {
    readProps(r, m.properties);
    return r.finish();
}

bool decode(WireReader& r, FlagsRecord& m) {
    m.mask = r.u8();
    m.values = r.u8();
    constexpr std::uint8_t all = kFlagOpen | kFlagVisible;
    // Mirrors the encoder's test, after both bytes are read.
    if (!r.failed() && ((m.mask & ~all) != 0 || (m.values & ~all) != 0)) r.fail("unknown room flag");
    return r.finish();
}

// The kind is not passed in, so the caller supplies the limits. They should be the pair the
// encoder picks for that kind: channel limits for Subscribe, Unsubscribe and Unsubscribed, lobby
// property limits otherwise.
bool decode(WireReader& r, NamesRecord& m, std::size_t maxNames, std::size_t maxBytes) {
    readNames(r, m.names, maxNames, maxBytes);
    return r.finish();
}

bool decode(WireReader& r, RpcRecord& m) {
    m.view = r.i32();
    m.method = r.text(kMaxMethodName, "method name too long");
    if (!r.failed() && m.method.empty()) r.fail("empty method name");
    auto target = r.u8();
    // Compared as a number before the cast, so a byte above Target::Player fails the read.
    if (!r.failed() && target > static_cast<std::uint8_t>(Target::Player)) r.fail("unknown target");
    m.target = static_cast<Target>(target);
    m.targetActor = r.i32();
    readArgs(r, m.args);
    return r.finish();
}

bool decode(WireReader& r, RpcDeliveryRecord& m) {
    m.sender = r.i32();
    m.view = r.i32();
    m.method = r.text(kMaxMethodName, "method name too long");
    readArgs(r, m.args);
    return r.finish();
}

bool decode(WireReader& r, PublishRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.text = r.text(kMaxChatText, "message too long");
    return r.finish();
}

bool decode(WireReader& r, StatusRecord& m, Msg kind) {
    // For other kinds m.user is left as the caller had it, so a reused record keeps its old user.
    if (kind == Msg::StatusUpdate) m.user = r.text(kMaxName, "user id too long");
    m.status = r.i32();
    m.hasMessage = r.boolean();
    m.message = r.text(kMaxStatusText, "status message too long");
    return r.finish();
}

bool decode(WireReader& r, PrivateRecord& m, Msg kind) {
    const bool delivery = kind == Msg::PrivateDelivery;
    m.user = r.text(kMaxName, "user id too long");
    // Without a delivery m.partner is not touched, so a reused record keeps its old value.
    if (delivery) m.partner = r.text(kMaxName, "user id too long");
    m.text = r.text(kMaxChatText, "message too long");
    return r.finish();
}

bool decode(WireReader& r, SubscribedRecord& m) {
    // The smallest entry is an empty channel name and its one-byte result, 2 + 1 = 3 bytes.
    std::size_t n = r.count(kMaxChannelsPerRequest, kMinText + 1, "too many channels");
    m.channels.clear();
    m.results.clear();
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        m.channels.push_back(r.text(kMaxName, "channel name too long"));
        m.results.push_back(r.boolean());
    }
    return r.finish();
}

bool decode(WireReader& r, MessagesRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    // Each entry is a sender and a text, so at least 2 * 2 = 4 bytes.
    std::size_t n = r.count(kMaxBatchMessages, 2 * kMinText, "too many messages");
    m.senders.clear();
    m.texts.clear();
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        // Both lists grow in every round, even when a read fails midway, so senders[i] and
        // texts[i] always belong together.
        m.senders.push_back(r.text(kMaxName, "sender too long"));
        m.texts.push_back(r.text(kMaxChatText, "message too long"));
    }
    return r.finish();
}

bool decode(WireReader& r, UserChannelRecord& m) {
    m.channel = r.text(kMaxName, "channel name too long");
    m.user = r.text(kMaxName, "user id too long");
    return r.finish();
}

}  // namespace qb::wire
