#pragma once
// One row of the running top three and of the end board.
#include <optional>
#include <string>

struct PlayerPosData {
    std::optional<std::string> playerName;  // the player's sign-up name
    float playerScores = 0;                 // the player's total score

    PlayerPosData() = default;
    PlayerPosData(std::optional<std::string> playerName_, float playerScores_)
        : playerName(std::move(playerName_)), playerScores(playerScores_) {}
    bool operator==(const PlayerPosData&) const = default;
};
