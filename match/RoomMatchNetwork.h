#pragma once
// The match's view of the room service: the room client of the App and the networked view of
// the match loop's object.
#include <functional>
#include <string>

#include "match/MatchNetwork.h"
#include "platform/realtime/NetView.h"

class RoomMatchNetwork : public MatchNetwork {
public:
    using Deliver = std::function<void(const std::string& method, const MatchPlayer& sender, const MatchArg& arg)>;

    explicit RoomMatchNetwork(qb::NetView& view) : view_(view) {}

    // Binds every match procedure of the view; the bindings end with the view.
    void BindProcedures(Deliver deliver);
    // Calls that arrive and for which this returns false are dropped unseen (fault injection).
    std::function<bool(const qb::RpcCall&)> incomingFilter;

    bool IsMasterClient() const override;
    std::vector<MatchPlayer> PlayerList() const override;
    std::size_t PlayerCount() const override;
    bool HasPlayers(const std::vector<MatchPlayer>& players) const override;
    std::optional<MatchPlayer> LocalPlayer() const override;
    std::optional<MatchPlayer> MasterClient() const override;
    void Rpc(const std::string& method, MatchTarget target, const MatchArg& arg,
             const std::optional<MatchPlayer>& to = std::nullopt) override;
    void SendOutgoingCommands() override;
    void LeaveRoom() override;
    void LeaveLobby() override;
    bool InRoom() const override;

    static MatchPlayer ToMatchPlayer(const qb::Player& p) { return MatchPlayer{p.actorNumber, p.nickName}; }

private:
    qb::RoomClient& client() const { return view_.client(); }
    qb::NetView& view_;
};
