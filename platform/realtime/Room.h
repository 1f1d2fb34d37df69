#pragma once
// The room the client is in, as the client last heard of it.
#include <string>
#include <vector>

#include "platform/realtime/RoomTypes.h"

namespace qb {

class Room {
public:
    const std::string& name() const { return name_; }
    bool isOpen() const { return open_; }
    bool isVisible() const { return visible_; }
    int maxPlayers() const { return maxPlayers_; }
    const Properties& properties() const { return properties_; }
    const std::vector<std::string>& lobbyProperties() const { return lobbyProperties_; }
    // In join order.
    const std::vector<Player>& players() const { return players_; }
    int playerCount() const { return static_cast<int>(players_.size()); }
    const Player* player(int actorNumber) const;
    const Player* master() const { return player(master_); }
    const Player* local() const { return player(self_); }
    // The player after this one in join order, wrapping to the first; null when alone.
    const Player* next(int actorNumber) const;

private:
    friend class RoomClient;
    Player* find(int actorNumber);
    // Every change of the players goes through these, which keep actors_ beside players_.
    void addPlayer(Player p);
    void erasePlayer(std::size_t index);
    std::size_t indexOf(int actorNumber) const;  // players_.size() when not in the room

    std::string name_;
    bool open_ = true;
    bool visible_ = true;
    int maxPlayers_ = 0;
    Properties properties_;
    std::vector<std::string> lobbyProperties_;
    std::vector<Player> players_;
    // Each player's actor number in the same order: a look-up by actor, made for every message
    // from a player, reads these few bytes and not every player record.
    std::vector<int> actors_;
    int master_ = 0;
    int self_ = 0;
};

}  // namespace qb
