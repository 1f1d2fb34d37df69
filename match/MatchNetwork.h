#pragma once
// What the match needs of the room service: the players and the master role, remote procedures
// by method name on the match loop's networked object, the flush, and leaving. The room client
// of the App provides it; a match without one plays alone (every client is then its own master).
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qb {
class App;
}

// A player of the room as the service shows it.
struct MatchPlayer {
    int actorNumber = 0;
    std::string nickName;
    bool operator==(const MatchPlayer&) const = default;
};

enum class MatchTarget { All, Others, MasterClient, Player };

// One argument: none, an integer, a text or a player.
using MatchArg = std::variant<std::monostate, int, std::string, MatchPlayer>;

class MatchNetwork {
public:
    virtual ~MatchNetwork() = default;

    virtual bool IsMasterClient() const = 0;
    virtual std::vector<MatchPlayer> PlayerList() const = 0;  // join order
    // PlayerList().size() without copying the players (screens ask every frame).
    virtual std::size_t PlayerCount() const { return PlayerList().size(); }
    // Whether PlayerList() is these players, in this order (asked at every message that needs
    // the room; a network can answer without copying its players).
    virtual bool HasPlayers(const std::vector<MatchPlayer>& players) const { return PlayerList() == players; }
    virtual std::optional<MatchPlayer> LocalPlayer() const = 0;
    virtual std::optional<MatchPlayer> MasterClient() const = 0;

    // `to` names the player for MatchTarget::Player and is ignored otherwise.
    virtual void Rpc(const std::string& method, MatchTarget target, const MatchArg& arg,
                     const std::optional<MatchPlayer>& to = std::nullopt) = 0;
    virtual void SendOutgoingCommands() = 0;

    virtual void LeaveRoom() = 0;
    virtual void LeaveLobby() = 0;
    virtual bool InRoom() const = 0;

    // The App's network, or none.
    static MatchNetwork* Of(qb::App& app);
    static void Set(qb::App& app, MatchNetwork* network);
};
