/*
 * Maps each message kind to its enumerator's spelling, as a string literal that lives for the
 * whole program, so callers need not free or copy it. It keeps no state and can be called from
 * several threads at once.
 */
#include "platform/realtime/wire/Protocol.h"

namespace qb::wire {

// Msg has a fixed one-byte underlying type, so a byte cast to it is a valid value even where no
// enumerator matches. The result is non-null for all 256 values.
const char* toString(Msg m) {
    // There is no default case, which lets a compiler that checks enum switches report an
    // enumerator added to Msg without a line here. The order of the cases carries no meaning; the
    // numbers come from Protocol.h.
    switch (m) {
        case Msg::Hello: return "Hello";
        case Msg::Bye: return "Bye";
        case Msg::JoinLobby: return "JoinLobby";
        case Msg::LeaveLobby: return "LeaveLobby";
        case Msg::JoinRoom: return "JoinRoom";
        case Msg::CreateRoom: return "CreateRoom";
        case Msg::JoinOrCreateRoom: return "JoinOrCreateRoom";
        case Msg::LeaveRoom: return "LeaveRoom";
        case Msg::SetNick: return "SetNick";
        case Msg::SetRoomProperties: return "SetRoomProperties";
        case Msg::SetRoomFlags: return "SetRoomFlags";
        case Msg::SetLobbyProperties: return "SetLobbyProperties";
        case Msg::SetMaster: return "SetMaster";
        // The client's request, 21; what the server sends to clients is RpcDelivery, 95, so the
        // two directions print differently.
        case Msg::Rpc: return "Rpc";
        case Msg::Subscribe: return "Subscribe";
        case Msg::Unsubscribe: return "Unsubscribe";
        case Msg::Publish: return "Publish";
        case Msg::SetStatus: return "SetStatus";
        case Msg::SendPrivate: return "SendPrivate";
        case Msg::Welcome: return "Welcome";
        case Msg::Refused: return "Refused";
        case Msg::OpFailed: return "OpFailed";
        case Msg::LobbyJoined: return "LobbyJoined";
        case Msg::LobbyLeft: return "LobbyLeft";
        case Msg::RoomList: return "RoomList";
        case Msg::LobbyStats: return "LobbyStats";
        case Msg::RoomJoined: return "RoomJoined";
        case Msg::JoinFailed: return "JoinFailed";
        case Msg::RoomLeft: return "RoomLeft";
        case Msg::PlayerEntered: return "PlayerEntered";
        case Msg::PlayerLeft: return "PlayerLeft";
        case Msg::MasterChanged: return "MasterChanged";
        case Msg::PlayerChanged: return "PlayerChanged";
        case Msg::RoomPropertiesChanged: return "RoomPropertiesChanged";
        case Msg::RoomFlagsChanged: return "RoomFlagsChanged";
        case Msg::LobbyPropertiesChanged: return "LobbyPropertiesChanged";
        case Msg::RpcDelivery: return "RpcDelivery";
        case Msg::Subscribed: return "Subscribed";
        case Msg::Unsubscribed: return "Unsubscribed";
        case Msg::Messages: return "Messages";
        case Msg::UserSubscribed: return "UserSubscribed";
        case Msg::UserUnsubscribed: return "UserUnsubscribed";
        case Msg::StatusUpdate: return "StatusUpdate";
        case Msg::PrivateDelivery: return "PrivateDelivery";
        case Msg::VoiceTokenRequest: return "VoiceTokenRequest";
        case Msg::VoiceLogin: return "VoiceLogin";
        case Msg::VoiceLogout: return "VoiceLogout";
        case Msg::VoiceJoin: return "VoiceJoin";
        case Msg::VoiceLeave: return "VoiceLeave";
        case Msg::VoiceSendText: return "VoiceSendText";
        case Msg::VoiceAudio: return "VoiceAudio";
        case Msg::VoiceToken: return "VoiceToken";
        case Msg::VoiceLoggedIn: return "VoiceLoggedIn";
        case Msg::VoiceLoggedOut: return "VoiceLoggedOut";
        case Msg::VoiceJoined: return "VoiceJoined";
        case Msg::VoiceLeft: return "VoiceLeft";
        case Msg::VoiceParticipant: return "VoiceParticipant";
        case Msg::VoiceParticipantGone: return "VoiceParticipantGone";
        case Msg::VoiceLine: return "VoiceLine";
        case Msg::VoiceFrame: return "VoiceFrame";
    }
    // Reached only by a value without an enumerator, such as 0, 9 or the unused 84 between
    // LobbyStats (83) and RoomJoined (85). The number itself is lost here, so a caller that needs
    // it must print it separately.
    return "unknown";
}

}  // namespace qb::wire
