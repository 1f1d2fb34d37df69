/*
 * Keeps a local picture of the connection, lobby and room, and moves it through a state machine
 * driven by requests from the game and messages from the service. Requests check the state first,
 * then encode and send; replies arrive through service(), are decoded in onMessage(), change the
 * picture and are then raised to the listeners. Joining, leaving and master changes wait for the
 * service's answer, while room flags and properties are changed locally at once. Handlers for
 * remote procedures are found by view id and method name.
 */
#include "platform/realtime/RoomClient.h"

#include <algorithm>
#include <cmath>

#include "platform/realtime/wire/ServiceLinks.h"
#include "platform/realtime/wire/WireText.h"
#include "platform/runtime/App.h"
#include "platform/text/Text.h"

namespace qb {

using namespace qb::wire;

// --- records --------------------------------------------------------------------------------

const char* toString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None: return "None";
        case DisconnectCause::ClientRequest: return "ClientRequest";
        case DisconnectCause::ServerClosed: return "ServerClosed";
        case DisconnectCause::Timeout: return "Timeout";
        case DisconnectCause::ConnectFailed: return "ConnectFailed";
        case DisconnectCause::Refused: return "Refused";
        case DisconnectCause::ProtocolError: return "ProtocolError";
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return "Unknown";
}

const char* toString(RoomClientState state) {
    switch (state) {
        case RoomClientState::Disconnected: return "Disconnected";
        case RoomClientState::Connecting: return "Connecting";
        case RoomClientState::Ready: return "Ready";
        case RoomClientState::Joining: return "Joining";
        case RoomClientState::InRoom: return "InRoom";
        case RoomClientState::Leaving: return "Leaving";
        case RoomClientState::Disconnecting: return "Disconnecting";
    }
    return "Unknown";
}

// A missing argument and one of another type give the same empty result, so a handler can check
// both at once.
std::optional<int> RpcCall::intArg(std::size_t i) const {
    if (i >= args.size()) return std::nullopt;
    if (auto* v = std::get_if<int>(&args[i])) return *v;
    return std::nullopt;
}

// The pointer leads into args and is valid only as long as the call's arguments stay in place.
const std::string* RpcCall::textArg(std::size_t i) const {
    return i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
}

const Player* RpcCall::playerArg(std::size_t i) const {
    return i < args.size() ? std::get_if<Player>(&args[i]) : nullptr;
}

std::size_t Room::indexOf(int actorNumber) const {
    for (std::size_t i = 0; i < actors_.size(); ++i)
        if (actors_[i] == actorNumber) return i;
    // The size stands for "not found", and callers compare against it before they index. This
    // relies on actors_ and players_ having equal lengths.
    return players_.size();
}

const Player* Room::player(int actorNumber) const {
    const std::size_t i = indexOf(actorNumber);
    return i < players_.size() ? &players_[i] : nullptr;
}

Player* Room::find(int actorNumber) {
    const std::size_t i = indexOf(actorNumber);
    return i < players_.size() ? &players_[i] : nullptr;
}

// With actors 1, 4 and 6, the player after 6 is at (2 + 1) % 3 = 0, which is actor 1. An actor who
// is not in the room gives null, as does a room with fewer than two players.
const Player* Room::next(int actorNumber) const {
    if (players_.size() < 2) return nullptr;
    const std::size_t i = indexOf(actorNumber);
    return i < players_.size() ? &players_[(i + 1) % players_.size()] : nullptr;
}

void Room::addPlayer(Player p) {
    actors_.push_back(p.actorNumber);
    players_.push_back(std::move(p));
}

void Room::erasePlayer(std::size_t index) {
    actors_.erase(actors_.begin() + static_cast<std::ptrdiff_t>(index));
    players_.erase(players_.begin() + static_cast<std::ptrdiff_t>(index));
}

// --- set-up ---------------------------------------------------------------------------------

RoomClient::RoomClient(App& app) : RoomClient(app.logger(), [&app] { return app.service<ServiceLinks>().make(Service::Rooms); }) {
    // Set after the delegated constructor has run. It stays null for a client made without an App;
    // such a client has no hooks, so its owner must call service() and flush() itself.
    app_ = &app;
    // Incoming messages are handled in the pump phase, and what the frame's code sent is flushed
    // at its end.
    pumpHook_ = app.addHook(Phase::Pump, [this] { service(); });
    endHook_ = app.addHook(Phase::EndOfFrame, [this] { session_.flush(); });
}

RoomClient::RoomClient(std::shared_ptr<spdlog::logger> log, LinkMaker makeLink)
    : log_(std::move(log)), makeLink_(std::move(makeLink)), session_(log_, "room client") {
    handlers_.message = [this](Msg kind, WireReader& r) { return onMessage(kind, r); };
    handlers_.closed = [this](CloseReason why) { onClosed(why); };
}

RoomClient::~RoomClient() {
    // The hooks hold this pointer, so they must be gone before the client is.
    if (app_) {
        app_->removeHook(pumpHook_);
        app_->removeHook(endHook_);
    }
}

template <class Fn>
void RoomClient::raise(Fn&& fn) {
    // The count is taken first, so a listener added during the round waits for the next event.
    // Entries are reached by index because such an addition may move the vector's storage, and the
    // second bound covers a nested raise() that removed entries.
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n && i < listeners_.size(); ++i) {
        // A copy of the shared flag, not a reference into the vector, since the vector may change
        // while the listener runs.
        auto alive = listeners_[i].alive;
        if (*alive) fn(*listeners_[i].listener);
    }
    // Ended entries are removed only after the round, so that a listener may end its own
    // connection from inside a call.
    std::erase_if(listeners_, [](const ListenerEntry& e) { return !*e.alive; });
}

Connection RoomClient::addListener(RoomListener& listener) {
    auto alive = std::make_shared<bool>(true);
    // The listener is not owned: the entry holds a plain pointer, which must stay valid until the
    // flag shared with the returned Connection turns false.
    listeners_.push_back({alive, &listener});
    return Connection(alive);
}

// --- connection -----------------------------------------------------------------------------

bool RoomClient::isConnected() const {
    // True from the service's welcome until the closing begins. Connecting and Disconnecting do
    // not count, although the link may be up in either.
    return state_ == RoomClientState::Ready || state_ == RoomClientState::Joining || state_ == RoomClientState::InRoom ||
           state_ == RoomClientState::Leaving;
}

bool RoomClient::connect(const AppSettings& settings) {
    if (state_ != RoomClientState::Disconnected) {
        log_->warn("room client: connect refused, the client is {}", toString(state_));
        return false;
    }
    if (!isValidName(settings.appId, kMaxName) || !isValidName(settings.appVersion, kMaxName) ||
        (!settings.region.empty() && !isValidName(settings.region, kMaxName))) {
        log_->error("room client: connect refused, app id, app version or region is not a valid name");
        return false;
    }
    settings_ = settings;
    // The hello is built when the link comes up, so settings changed right after connect()
    // (the game version, say) still reach the service.
    session_.start(makeLink_, [this] {
        Hello h;
        h.service = Service::Rooms;
        h.appId = settings_.appId;
        h.appVersion = settings_.appVersion;
        h.region = settings_.region;
        h.name = nick_;
        h.keepAliveMs = static_cast<std::uint32_t>(keepAlive_ * 1000);
        h.flags = settings_.lobbyStatistics ? kHelloLobbyStats : 0;
        return h;
    });
    // A cause left from an earlier disconnect() would otherwise be reported for this connection
    // when it ends.
    pendingCause_ = DisconnectCause::None;
    reportDisconnect_ = false;
    state_ = RoomClientState::Connecting;
    return true;
}

void RoomClient::setKeepAliveInBackground(double seconds) {
    // NaN and infinity become 0, which must happen before the clamp because clamping NaN gives no
    // usable limit. The upper bound of an hour also keeps the milliseconds in the hello within 32
    // bits.
    keepAlive_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 3600.0) : 0.0;
    // The session waits twice the keep-alive time but at least ten seconds: 3 s gives 10000 ms and
    // 30 s gives 60000 ms. A value of 0 leaves the session's timeout as it was.
    if (keepAlive_ > 0) session_.setTimeout(static_cast<std::uint32_t>(std::max(keepAlive_ * 2000, 10000.0)));
}

void RoomClient::disconnect() {
    if (state_ == RoomClientState::Disconnected || state_ == RoomClientState::Disconnecting) return;
    // The room is forgotten at once, so room calls made while the link is still closing find none.
    resetRoom();
    inLobby_ = false;
    pendingCause_ = DisconnectCause::ClientRequest;
    // With no link up there is nothing to close in an orderly way, so the attempt is abandoned and
    // the client is free for a new connect() immediately. The listeners hear of it from the next
    // service(), not from inside this call.
    if (!session_.linkUp() && state_ == RoomClientState::Connecting) {
        session_.abandon();
        state_ = RoomClientState::Disconnected;
        reportDisconnect_ = true;
        return;
    }
    state_ = RoomClientState::Disconnecting;
    session_.close();
}

void RoomClient::onClosed(CloseReason why) {
    // A cause noted earlier, by disconnect() or by a refusal from the service, says more than the
    // link's own reason and takes precedence over it.
    DisconnectCause cause = pendingCause_;
    if (cause == DisconnectCause::None) {
        switch (why) {
            case CloseReason::LocalClose: cause = DisconnectCause::ProtocolError; break;  // closed by the session on faults
            case CloseReason::RemoteClose: cause = DisconnectCause::ServerClosed; break;
            case CloseReason::Timeout: cause = DisconnectCause::Timeout; break;
            case CloseReason::ConnectFailed: cause = DisconnectCause::ConnectFailed; break;
            case CloseReason::Overflow:
            case CloseReason::None: cause = DisconnectCause::ServerClosed; break;
        }
    }
    // State, room, ticket and pending cause are all settled before the listeners are told, so that
    // a listener may call connect() from onDisconnected() without having its new attempt
    // overwritten here.
    state_ = RoomClientState::Disconnected;
    resetRoom();
    inLobby_ = false;
    setTicket({});
    pendingCause_ = DisconnectCause::None;
    log_->info("room client: disconnected ({}, {})", toString(cause), toString(why));
    raise([&](RoomListener& l) { l.onDisconnected(cause); });
}

void RoomClient::service() {
    if (reportDisconnect_) {
        // Cleared before the call, so that a listener which connects and disconnects again can set
        // it anew.
        reportDisconnect_ = false;
        raise([](RoomListener& l) { l.onDisconnected(DisconnectCause::ClientRequest); });
    }
    session_.service(handlers_);
}

void RoomClient::flush() { session_.flush(); }

bool RoomClient::setNickName(std::string nick) {
    // An empty nick name is allowed and skips the name check.
    if (!nick.empty() && !isValidName(nick, kMaxName)) {
        log_->error("room client: nick name '{}' refused: not a name of at most {} bytes", text::logSafe(nick), kMaxName);
        return false;
    }
    // Kept even without a link, because the next hello carries it. In a room the local player's
    // record is changed too, without waiting for the service.
    nick_ = std::move(nick);
    if (inRoom())
        if (Player* self = room_.find(room_.self_)) self->nickName = nick_;
    if (session_.linkUp()) session_.send(encode(Msg::SetNick, NameRecord{nick_}));
    return true;
}

// --- lobby ----------------------------------------------------------------------------------

bool RoomClient::requireReady(const char* what) {
    if (state_ == RoomClientState::Ready) return true;
    log_->warn("room client: {} refused, the client is {}", what, toString(state_));
    return false;
}

bool RoomClient::requireRoom(const char* what) {
    if (state_ == RoomClientState::InRoom) return true;
    log_->warn("room client: {} refused, the client is in no room ({})", what, toString(state_));
    return false;
}

bool RoomClient::joinLobby() {
    if (!requireReady("lobby join")) return false;
    // The client is not in the lobby yet; inLobby_ turns true when LobbyJoined arrives.
    return session_.send(encode(Msg::JoinLobby));
}

bool RoomClient::leaveLobby() {
    if (!inLobby_) return false;
    // Cleared before the service answers, so that room lists still on their way are ignored by
    // onRoomList() and cannot refill the lists emptied here.
    inLobby_ = false;
    roomList_.clear();
    roomOrder_.clear();
    return session_.send(encode(Msg::LeaveLobby));
}

// --- rooms ----------------------------------------------------------------------------------

bool RoomClient::joinRoom(const std::string& name) {
    if (!requireReady("room join")) return false;
    if (!isValidName(name, kMaxName)) {
        log_->error("room client: room name '{}' is not a valid name", text::logSafe(name));
        return false;
    }
    if (!session_.send(encode(Msg::JoinRoom, NameRecord{name}))) return false;
    // Set only after a successful send. From here a second join is refused, and onRoomJoined()
    // accepts a room only in this state.
    state_ = RoomClientState::Joining;
    return true;
}

bool RoomClient::sendCreate(Msg kind, const std::string& name, const RoomOptions& options) {
    if (!requireReady(kind == Msg::CreateRoom ? "room create" : "room join-or-create")) return false;
    if (!isValidName(name, kMaxName)) {
        log_->error("room client: room name '{}' is not a valid name", text::logSafe(name));
        return false;
    }
    // Checked before the value is narrowed to one byte below, where 256 would turn into 0.
    if (options.maxPlayers < 1 || options.maxPlayers > 255) {
        log_->error("room client: max players {} is outside 1 to 255", options.maxPlayers);
        return false;
    }
    if (propertiesSize(options.customProperties) > kMaxRoomPropertiesBytes) {
        log_->error("room client: custom properties of '{}' are over {} bytes", text::logSafe(name), kMaxRoomPropertiesBytes);
        return false;
    }
    CreateRecord m;
    m.name = name;
    m.options.maxPlayers = static_cast<std::uint8_t>(options.maxPlayers);
    m.options.flags = static_cast<std::uint8_t>((options.open ? kFlagOpen : 0) | (options.visible ? kFlagVisible : 0));
    m.options.properties = options.customProperties;
    m.options.lobbyProperties = options.lobbyProperties;
    Bytes out = encode(kind, m);
    // The encoder answers with an empty buffer when a record breaks one of its limits. Nothing has
    // been sent and the state is unchanged at this point.
    if (out.empty()) {
        log_->error("room client: room options of '{}' break a limit (properties, names or size)", text::logSafe(name));
        return false;
    }
    if (!session_.send(out)) return false;
    state_ = RoomClientState::Joining;
    return true;
}

bool RoomClient::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    return sendCreate(Msg::JoinOrCreateRoom, name, options);
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
    return sendCreate(Msg::CreateRoom, name, options);
}

bool RoomClient::leaveRoom() {
    // The room stays in place until RoomLeft arrives, but the Leaving state already makes
    // inRoomNow false in onMessage(), so later changes to the room are skipped.
    if (state_ != RoomClientState::InRoom) return false;
    if (!session_.send(encode(Msg::LeaveRoom))) return false;
    state_ = RoomClientState::Leaving;
    return true;
}

bool RoomClient::setRoomOpen(bool open) {
    if (!requireRoom("room open flag")) return false;
    room_.open_ = open;
    // The first byte tells which flags are meant and the second their new values: closing the room
    // sends kFlagOpen with 0, which leaves visibility alone.
    return session_.send(encode(Msg::SetRoomFlags, FlagsRecord{kFlagOpen, static_cast<std::uint8_t>(open ? kFlagOpen : 0)}));
}

bool RoomClient::setRoomVisible(bool visible) {
    if (!requireRoom("room visible flag")) return false;
    room_.visible_ = visible;
    return session_.send(encode(Msg::SetRoomFlags, FlagsRecord{kFlagVisible, static_cast<std::uint8_t>(visible ? kFlagVisible : 0)}));
}

bool RoomClient::setRoomProperties(const Properties& changed) {
    if (!requireRoom("room properties")) return false;
    // Encoded before the merge because this checks the changes by themselves. The totals of the
    // whole room need the separate check below.
    Bytes out = encode(Msg::SetRoomProperties, PropertiesRecord{changed});
    if (out.empty()) {
        log_->error("room client: room properties refused: a name, a value or the count breaks a limit");
        return false;
    }
    Properties merged = room_.properties_;
    // Names in the change overwrite and the others stay: a room with 3 properties that gets 2, one
    // of them already present, ends with 4. The merge is done on a copy, so a refusal leaves the
    // room untouched.
    for (auto& [k, v] : changed) merged[k] = v;
    if (merged.size() > kMaxProperties || propertiesSize(merged) > kMaxRoomPropertiesBytes) {
        log_->error("room client: room properties refused: the room would hold more than {} properties or {} bytes", kMaxProperties,
                    kMaxRoomPropertiesBytes);
        return false;
    }
    room_.properties_ = std::move(merged);
    return session_.send(out);
}

bool RoomClient::setLobbyProperties(std::vector<std::string> names) {
    if (!requireRoom("lobby properties")) return false;
    Bytes out = encode(Msg::SetLobbyProperties, NamesRecord{names});
    if (out.empty()) {
        log_->error("room client: lobby properties refused: at most {} names of at most {} bytes", kMaxLobbyProperties, kMaxPropertyName);
        return false;
    }
    room_.lobbyProperties_ = std::move(names);
    return session_.send(out);
}

// Both numbers are 0 in an empty room record, so their equality alone would not prove a master;
// the last test rules that case out.
bool RoomClient::isMasterClient() const { return inRoom() && room_.master_ == room_.self_ && room_.self_ != 0; }

bool RoomClient::setMasterClient(const Player& player) {
    if (!requireRoom("master hand-over")) return false;
    if (!isMasterClient()) {
        log_->warn("room client: master hand-over refused, this client is not the master");
        return false;
    }
    if (!room_.player(player.actorNumber)) {
        log_->warn("room client: master hand-over refused, actor {} is not in the room", player.actorNumber);
        return false;
    }
    // The local master is not changed here. It changes in setMaster() when MasterChanged comes in,
    // and until then isMasterClient() stays true.
    return session_.send(encode(Msg::SetMaster, ActorRecord{player.actorNumber}));
}

void RoomClient::resetRoom() { room_ = Room{}; }

void RoomClient::setTicket(std::string ticket) {
    ticket_ = std::move(ticket);
    // Also placed in the App's shared service links, so the copy there has to follow each change,
    // including the clearing when the connection ends.
    if (app_) app_->service<ServiceLinks>().sessionTicket = ticket_;
}

// --- remote procedures ----------------------------------------------------------------------

Connection RoomClient::bind(int viewId, std::string method, RpcHandler handler) {
    auto alive = std::make_shared<bool>(true);
    // One name on one view may have several handlers; onRpc() runs them in the order they were
    // bound. Entries whose flag has turned false are cleared out here, which keeps a list from
    // growing through repeated binding.
    auto& list = rpcHandlers_[{viewId, std::move(method)}];
    std::erase_if(list, [](const HandlerEntry& e) { return !*e.alive; });
    list.push_back({alive, std::move(handler)});
    return Connection(alive);
}

bool RoomClient::sendRpc(int viewId, std::string_view method, Target target, int actor, const RpcArgs& args) {
    if (!requireRoom("remote procedure")) return false;
    RpcRecord m;
    m.view = viewId;
    m.method = std::string(method);
    m.target = target;
    m.targetActor = actor;
    for (const RpcArg& a : args) {
        RpcArgRecord w;
        if (auto* i = std::get_if<int>(&a)) {
            w.kind = ArgKind::Int;
            w.value = *i;
        } else if (auto* t = std::get_if<std::string>(&a)) {
            w.kind = ArgKind::Text;
            w.text = *t;
        } else {
            w.kind = ArgKind::Player;
            // A player travels as the actor number alone; the receiving side looks the record up
            // in its own room.
            w.value = std::get<Player>(a).actorNumber;
        }
        m.args.push_back(std::move(w));
    }
    if (!isValidName(m.method, kMaxMethodName)) {
        log_->error("room client: '{}' is not a valid procedure name", text::logSafe(m.method));
        return false;
    }
    Bytes out = encode(m);
    if (out.empty()) {
        log_->error("room client: call of '{}' refused: more than {} arguments or over {} bytes", text::logSafe(m.method), kMaxRpcArgs,
                    kMaxMessage);
        return false;
    }
    return session_.send(out);
}

bool RoomClient::call(int viewId, std::string_view method, RpcTarget target, RpcArgs args) {
    // Whatever is neither All nor Others is sent to the master. A call to one player goes through
    // callPlayer(), so the actor number passed on here is 0.
    Target t = target == RpcTarget::All ? Target::All : target == RpcTarget::Others ? Target::Others : Target::Master;
    return sendRpc(viewId, method, t, 0, args);
}

bool RoomClient::callPlayer(int viewId, std::string_view method, const Player& to, RpcArgs args) {
    return sendRpc(viewId, method, Target::Player, to.actorNumber, args);
}

// Only a record that cannot be decoded gives false. A call that finds no handler is logged and
// dropped, but it is not treated as a protocol fault.
bool RoomClient::onRpc(WireReader& r) {
    RpcDeliveryRecord m;
    if (!decode(r, m)) return false;
    if (state_ != RoomClientState::InRoom) return true;  // left meanwhile
    RpcCall call;
    call.viewId = m.view;
    call.method = std::move(m.method);
    // A sender who is no longer in the room still gets through, with just the actor number filled
    // in, so a handler cannot count on a nick name or user id.
    if (const Player* s = room_.player(m.sender)) call.sender = *s;
    else call.sender.actorNumber = m.sender;
    for (auto& a : m.args) {
        switch (a.kind) {
            case ArgKind::Int: call.args.emplace_back(a.value); break;
            case ArgKind::Text: call.args.emplace_back(std::move(a.text)); break;
            case ArgKind::Player: {
                Player p;
                if (const Player* known = room_.player(a.value)) p = *known;
                else p.actorNumber = a.value;
                call.args.emplace_back(std::move(p));
                break;
            }
        }
    }
    // The View key is compared without building an owned string for each incoming call.
    auto it = rpcHandlers_.find(RpcKeyLess::View{call.viewId, call.method});
    // Handlers run from copies: one may bind or drop handlers of the same name meanwhile. Most
    // names have one handler, which is copied without a list.
    std::size_t live = 0;
    const HandlerEntry* only = nullptr;
    if (it != rpcHandlers_.end())
        for (auto& e : it->second)
            if (*e.alive) {
                ++live;
                only = &e;
            }
    if (live == 1) {
        // The copy keeps the function alive even if the handler drops its own binding or binds
        // another one, which may move the list that `only` points into.
        HandlerEntry e = *only;
        e.fn(call);
        return true;
    }
    std::vector<HandlerEntry> targets;
    if (live > 1)
        for (auto& e : it->second)
            if (*e.alive) targets.push_back(e);
    if (targets.empty()) {
        log_->error("room client: no procedure '{}' on view {}; call from actor {} dropped", text::logSafe(call.method), call.viewId,
                    call.sender.actorNumber);
        return true;
    }
    for (auto& e : targets)
        if (*e.alive) e.fn(call);
    return true;
}

// --- incoming -------------------------------------------------------------------------------

Player RoomClient::toPlayer(const PlayerRecord& p) const {
    Player out;
    out.actorNumber = p.actor;
    out.nickName = p.nick;
    out.userId = p.userId;
    // Both flags are derived from room_, so its master and own actor numbers must be set before a
    // record is converted.
    out.isMaster = p.actor == room_.master_;
    out.isLocal = p.actor == room_.self_;
    return out;
}

void RoomClient::setMaster(int actor) {
    room_.master_ = actor;
    // The master number and the players' flags hold the same fact, so they are changed together.
    // If actor 4 takes over from 1, this pass clears the flag on 1 and sets it on 4.
    for (Player& p : room_.players_) p.isMaster = p.actorNumber == actor;
}

bool RoomClient::onRoomJoined(WireReader& r) {
    RoomJoinedRecord m;
    if (!decode(r, m)) return false;
    // A room that was not asked for is a fault. A disconnect() made while joining has also moved
    // the state on, so a late answer cannot put the client back into a room.
    if (state_ != RoomClientState::Joining) {
        r.fail("room joined without a join request");
        return false;
    }
    Room room;
    room.name_ = m.name;
    room.open_ = (m.options.flags & kFlagOpen) != 0;
    room.visible_ = (m.options.flags & kFlagVisible) != 0;
    room.maxPlayers_ = m.options.maxPlayers;
    room.properties_ = std::move(m.options.properties);
    room.lobbyProperties_ = std::move(m.options.lobbyProperties);
    room.master_ = m.master;
    room.self_ = m.self;
    // Moved into place before the players are added, because toPlayer() reads the master and own
    // actor numbers from room_.
    room_ = std::move(room);
    for (const PlayerRecord& p : m.players) room_.addPlayer(toPlayer(p));
    // Code that runs in a room relies on a local player, so a list without one is refused and the
    // client goes back to Ready with an empty room.
    if (!room_.local()) {
        resetRoom();
        state_ = RoomClientState::Ready;
        r.fail("room joined without this player in it");
        return false;
    }
    // The state and the emptied lobby lists come before the events, so a listener can already send
    // calls or set properties from them. Whoever created the room hears onRoomCreated() first,
    // then onRoomEntered().
    state_ = RoomClientState::InRoom;
    inLobby_ = false;
    roomList_.clear();
    roomOrder_.clear();
    if (m.created) raise([](RoomListener& l) { l.onRoomCreated(); });
    raise([](RoomListener& l) { l.onRoomEntered(); });
    return true;
}

bool RoomClient::onRoomList(WireReader& r) {
    RoomListRecord m;
    if (!decode(r, m)) return false;
    // Lists can still arrive after the lobby was left; they are decoded, then ignored.
    if (!inLobby_) return true;
    // The whole list, or what changed since the last one: listeners get the whole list either way.
    if (m.full) {
        roomList_.clear();
        roomOrder_.clear();
    }
    auto find = [this](const std::string& name) {
        return std::find_if(roomList_.begin(), roomList_.end(), [&](const RoomInfo& i) { return i.name == name; });
    };
    for (const std::string& name : m.removed) {
        auto it = find(name);
        if (it == roomList_.end()) continue;
        // roomOrder_ holds the order number of the room at the same index in roomList_. The index
        // is worked out while the iterator is still valid, and both lists lose the same place.
        roomOrder_.erase(roomOrder_.begin() + (it - roomList_.begin()));
        roomList_.erase(it);
    }
    for (auto& l : m.rooms) {
        RoomInfo info{std::move(l.name), (l.flags & kFlagOpen) != 0, (l.flags & kFlagVisible) != 0, l.players, l.maxPlayers,
                      std::move(l.properties)};
        auto it = find(info.name);
        // A changed room is taken out and inserted again, so no name is listed twice and a new
        // order number moves it to its proper place.
        if (it != roomList_.end()) {
            roomOrder_.erase(roomOrder_.begin() + (it - roomList_.begin()));
            roomList_.erase(it);
        }
        // In creation order, as the service lists them.
        auto at = std::upper_bound(roomOrder_.begin(), roomOrder_.end(), l.order);
        // With orders 3, 7 and 9, a room of order 8 goes to index 2, before the 9; an equal order
        // goes after those present. The room is inserted first because inserting into roomOrder_
        // invalidates `at`, from which the index is taken.
        roomList_.insert(roomList_.begin() + (at - roomOrder_.begin()), std::move(info));
        roomOrder_.insert(at, l.order);
    }
    // No realm holds more rooms; a service that says otherwise loses its oldest listings here.
    if (roomList_.size() > kMaxRoomsPerRealm) {
        // The lists are sorted by order number, so the surplus at the front has the lowest ones.
        // With 3 rooms too many, the first 3 go from both lists.
        const auto drop = static_cast<std::ptrdiff_t>(roomList_.size() - kMaxRoomsPerRealm);
        roomList_.erase(roomList_.begin(), roomList_.begin() + drop);
        roomOrder_.erase(roomOrder_.begin(), roomOrder_.begin() + drop);
    }
    raise([this](RoomListener& l) { l.onRoomList(roomList_); });
    return true;
}

// False reports a message that is malformed or does not fit the current state. Messages about a
// room that was just left are no fault: they are still decoded, so a bad one is noticed, and are
// then skipped.
bool RoomClient::onMessage(Msg kind, WireReader& r) {
    const bool inRoomNow = state_ == RoomClientState::InRoom;
    switch (kind) {
        case Msg::Welcome: {
            Welcome m;
            if (!decode(r, m)) return false;
            // A welcome is accepted once per connection, since it moves the state away from
            // Connecting.
            if (state_ != RoomClientState::Connecting) return false;
            if (!isValidName(m.userId, kMaxName) || m.userId.find('_') != std::string::npos) {
                r.fail("user id is not a name without '_'");
                return false;
            }
            userId_ = m.userId;
            setTicket(std::move(m.ticket));
            state_ = RoomClientState::Ready;
            log_->info("room client: connected as user {}", userId_);
            raise([](RoomListener& l) { l.onReady(); });
            return true;
        }
        case Msg::Refused: {
            Refused m;
            if (!decode(r, m)) return false;
            log_->error("room client: the service refused the connection: {}", text::logSafe(m.message));
            // Only noted here. The state does not change until the link closes, when onClosed()
            // reports this cause to the listeners.
            pendingCause_ = DisconnectCause::Refused;
            return true;
        }
        case Msg::OpFailed: {
            OpFailed m;
            if (!decode(r, m)) return false;
            log_->warn("room client: {} failed: {}", toString(m.op), text::logSafe(m.message));
            return true;
        }
        case Msg::LobbyJoined:
            if (!r.finish()) return false;
            // Joining is accepted too, because a room join may be sent before the answer to the
            // lobby join has come. In other states the answer is stale and is ignored.
            if (state_ != RoomClientState::Ready && state_ != RoomClientState::Joining) return true;
            inLobby_ = true;
            raise([](RoomListener& l) { l.onLobbyEntered(); });
            return true;
        case Msg::LobbyLeft:
            if (!r.finish()) return false;
            raise([](RoomListener& l) { l.onLobbyExited(); });
            return true;
        case Msg::RoomList: return onRoomList(r);
        case Msg::LobbyStats: {
            LobbyStatsRecord m;
            if (!decode(r, m)) return false;
            std::vector<LobbyStats> stats{{m.lobby, static_cast<int>(m.playersInLobby), static_cast<int>(m.rooms),
                                           static_cast<int>(m.playersInRooms)}};
            raise([&](RoomListener& l) { l.onLobbyStats(stats); });
            return true;
        }
        case Msg::RoomJoined: return onRoomJoined(r);
        case Msg::JoinFailed: {
            CodeRecord m;
            if (!decode(r, m)) return false;
            if (state_ != RoomClientState::Joining) return false;
            // Back to Ready before the event, so a listener may try another room from
            // onRoomEntryFailed().
            state_ = RoomClientState::Ready;
            log_->warn("room client: join failed ({}): {}", m.code, text::logSafe(m.message));
            raise([&](RoomListener& l) { l.onRoomEntryFailed(m.code, m.message); });
            return true;
        }
        case Msg::RoomLeft:
            if (!r.finish()) return false;
            if (state_ != RoomClientState::Leaving) return false;
            resetRoom();
            state_ = RoomClientState::Ready;
            raise([](RoomListener& l) { l.onRoomExited(); });
            // A listener of onRoomExited() may already have joined another room or disconnected;
            // announcing readiness then would be untrue.
            if (state_ == RoomClientState::Ready) raise([](RoomListener& l) { l.onReady(); });
            return true;
        case Msg::PlayerEntered: {
            PlayerRecord m;
            if (!decode(r, m)) return false;
            if (!inRoomNow) return true;
            // Actor numbers are unique within a room. A second record with the same number would
            // be hidden behind the first in each look-up.
            if (room_.player(m.actor)) return false;
            room_.addPlayer(toPlayer(m));
            // The listeners get a copy because one of them may leave or disconnect, which empties
            // the player list during the round.
            Player p = room_.players_.back();
            raise([&](RoomListener& l) { l.onPlayerArrived(p); });
            return true;
        }
        case Msg::PlayerLeft: {
            ActorRecord m;
            if (!decode(r, m)) return false;
            if (!inRoomNow) return true;
            const std::size_t at = room_.indexOf(m.actor);
            // The local player's own leaving is reported by RoomLeft, so it is refused here;
            // erasing that record would leave the room without a local player.
            if (at == room_.players_.size() || m.actor == room_.self_) return false;
            // Copied before the erase, so the listeners can still read who has gone while the room
            // no longer contains them.
            Player gone = room_.players_[at];
            room_.erasePlayer(at);
            raise([&](RoomListener& l) { l.onPlayerDeparted(gone); });
            return true;
        }
        case Msg::MasterChanged: {
            ActorRecord m;
            if (!decode(r, m)) return false;
            if (!inRoomNow) return true;
            // The master must be a known player, which also makes it valid to dereference
            // room_.master() below.
            if (!room_.player(m.actor)) return false;
            setMaster(m.actor);
            Player master = *room_.master();
            raise([&](RoomListener& l) { l.onMasterChanged(master); });
            return true;
        }
        case Msg::PlayerChanged: {
            PlayerChangedRecord m;
            if (!decode(r, m)) return false;
            if (!inRoomNow) return true;
            Player* p = room_.find(m.actor);
            if (!p) return false;
            p->nickName = m.nick;
            Player copy = *p;
            raise([&](RoomListener& l) { l.onPlayerRenamed(copy); });
            return true;
        }
        case Msg::RoomPropertiesChanged: {
            PropertiesRecord m;
            if (!decode(r, m)) return false;
            if (!inRoomNow) return true;
            // Merged in the same way as a local change: names that are not in the message keep
            // their values. The listeners receive just the changed ones and find the full set in
            // the room.
            for (auto& [k, v] : m.properties) room_.properties_[k] = v;
            raise([&](RoomListener& l) { l.onRoomPropertiesChanged(m.properties); });
            return true;
        }
        case Msg::RoomFlagsChanged: {
            FlagsRecord m;
            if (!decode(r, m)) return false;
            if (!inRoomNow) return true;
            // Only flags named in the mask are touched: a mask of kFlagOpen with values 0 closes
            // the room and keeps its visibility. No event is raised for this change.
            if (m.mask & kFlagOpen) room_.open_ = (m.values & kFlagOpen) != 0;
            if (m.mask & kFlagVisible) room_.visible_ = (m.values & kFlagVisible) != 0;
            return true;
        }
        case Msg::LobbyPropertiesChanged: {
            NamesRecord m;
            if (!decode(r, m, kMaxLobbyProperties, kMaxPropertyName)) return false;
            if (inRoomNow) room_.lobbyProperties_ = std::move(m.names);
            return true;
        }
        case Msg::RpcDelivery: return onRpc(r);
        // A kind that has no case above is a fault, not something to skip.
        default: return false;
    }
}

}  // namespace qb
