/*
 * Translates between the match's own types and those of the room service. Incoming calls pass the
 * filter and an argument check, are converted and handed to the one Deliver callback; outgoing
 * calls go through Rpc, which turns the argument back into service values and picks the target.
 * Players cross this border as actor number and nickname only, so Rpc looks them up in the room
 * again. The queries keep no state and ask the client each time.
 */
#include "match/RoomMatchNetwork.h"

#include "platform/runtime/App.h"

namespace {
// Procedures are matched by name, and BindProcedures binds only these: a new one must be added
// here to reach Deliver.
const char* const kProcedures[] = {
    "ReceiveGeneratedNumbersList", "CallMsgAfterTimeout_ReceiveGeneratedNumbersList",
    "ReceiveGeneratedNumber",      "CallMsgAfterTimeout_ReceiveGeneratedNumber",
    "ReceiveQuestionId",           "CallMsgAfterTimeout_ReceiveQuestionId",
    "ReceiveSyncRoundsNumber",     "AddNumberToAllUsersCollectedList",
    "GameOver",
};

// A call without arguments becomes monostate. Only the first argument is read, which is why the
// caller turns away longer lists first.
MatchArg toMatchArg(const qb::RpcArgs& args) {
    if (args.empty()) return std::monostate{};
    const auto& a = args.front();
    if (const auto* i = std::get_if<int>(&a)) return *i;
    if (const auto* s = std::get_if<std::string>(&a)) return *s;
    return RoomMatchNetwork::ToMatchPlayer(std::get<qb::Player>(a));
}
}  // namespace

void RoomMatchNetwork::BindProcedures(Deliver deliver) {
    // Each binding holds its own copy of the name and of deliver, but only a pointer to this
    // object, which must therefore outlive the calls of the view.
    for (const char* method : kProcedures)
        view_.bind(method, [this, deliver, m = std::string(method)](const qb::RpcCall& call) {
            // The filter is looked up on each call, so it can be set or changed after binding.
            if (incomingFilter && !incomingFilter(call)) return;
            // A MatchArg holds a single value, so a call with two arguments is logged and dropped,
            // not cut short.
            if (call.args.size() > 1) {
                view_.app().log().error("{} from {} ignored: it carries {} arguments", m, call.sender.nickName,
                                        call.args.size());
                return;
            }
            deliver(m, ToMatchPlayer(call.sender), toMatchArg(call.args));
        });
}

bool RoomMatchNetwork::IsMasterClient() const { return client().isMasterClient(); }

std::vector<MatchPlayer> RoomMatchNetwork::PlayerList() const {
    std::vector<MatchPlayer> out;
    if (const auto* room = client().room())
        for (const auto& p : room->players()) out.push_back(ToMatchPlayer(p));
    return out;
}

std::size_t RoomMatchNetwork::PlayerCount() const {
    const auto* room = client().room();
    return room ? room->players().size() : 0;
}

// Order counts: actors 1, 2 do not match 2, 1, and a changed nickname is a difference too. Outside
// a room only an empty list matches.
bool RoomMatchNetwork::HasPlayers(const std::vector<MatchPlayer>& players) const {
    const auto* room = client().room();
    if (!room) return players.empty();
    const auto& now = room->players();
    if (now.size() != players.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].actorNumber != players[i].actorNumber || now[i].nickName != players[i].nickName) return false;
    return true;
}

std::optional<MatchPlayer> RoomMatchNetwork::LocalPlayer() const {
    if (const auto* p = client().localPlayer()) return ToMatchPlayer(*p);
    return std::nullopt;
}

std::optional<MatchPlayer> RoomMatchNetwork::MasterClient() const {
    if (const auto* p = client().masterClient()) return ToMatchPlayer(*p);
    return std::nullopt;
}

void RoomMatchNetwork::Rpc(const std::string& method, MatchTarget target, const MatchArg& arg,
                           const std::optional<MatchPlayer>& to) {
    // A monostate argument matches no branch and leaves args empty, which the receiving side turns
    // back into monostate.
    qb::RpcArgs args;
    if (const auto* i = std::get_if<int>(&arg)) args.emplace_back(*i);
    else if (const auto* s = std::get_if<std::string>(&arg)) args.emplace_back(*s);
    else if (const auto* p = std::get_if<MatchPlayer>(&arg)) {
        const auto* room = client().room();
        const qb::Player* player = room ? room->player(p->actorNumber) : nullptr;
        if (!player) {
            view_.app().log().error("{} not sent: player {} is not in the room", method, p->nickName);
            return;
        }
        args.emplace_back(*player);
    }
    switch (target) {
        case MatchTarget::All: client().call(view_.viewId(), method, qb::RpcTarget::All, std::move(args)); break;
        case MatchTarget::Others: client().call(view_.viewId(), method, qb::RpcTarget::Others, std::move(args)); break;
        case MatchTarget::MasterClient:
            client().call(view_.viewId(), method, qb::RpcTarget::MasterClient, std::move(args));
            break;
        // Only this target reads `to`; without a room, without `to` or after that player has left,
        // nothing is sent.
        case MatchTarget::Player: {
            const auto* room = client().room();
            const qb::Player* player = room && to ? room->player(to->actorNumber) : nullptr;
            if (!player) {
                view_.app().log().error("{} not sent: the asking player is not in the room", method);
                return;
            }
            client().callPlayer(view_.viewId(), method, *player, std::move(args));
            break;
        }
    }
}

void RoomMatchNetwork::SendOutgoingCommands() { client().flush(); }
void RoomMatchNetwork::LeaveRoom() { client().leaveRoom(); }
void RoomMatchNetwork::LeaveLobby() { client().leaveLobby(); }
bool RoomMatchNetwork::InRoom() const { return client().inRoom(); }
