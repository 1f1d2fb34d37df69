#pragma once
// Records that the master-client layer holds without filling: the room's players, the active
// players and the finish board. Plain classes; their lists start empty.
#include <optional>
#include <string>
#include <vector>

#include "match/PlayerPosData.h"
#include "match/StatisticsAnswer.h"

struct Players {
    std::optional<std::string> name;
    int score = 0;
    int knowledgeScore = 0;
    std::optional<std::string> email;
    std::optional<std::string> age;
    std::vector<StatisticsAnswer> statisticAnswList;
};

struct ActivePlayerData {
    int activePlID = 0;
    std::optional<std::string> activePlName;
};

struct FinishPlayerData {
    std::vector<PlayerPosData> playerData;
    bool IsGameSessionEnded = false;
};
