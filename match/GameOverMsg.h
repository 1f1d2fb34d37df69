#pragma once
// The bingo announcement.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct GameOverMsg {
    bool isBingo = false;                      // always true when sent
    std::optional<std::string> bingoUserName;  // the bingo maker's sign-up name

    GameOverMsg() = default;
    GameOverMsg(bool isBingo_, std::optional<std::string> bingoUserName_)
        : isBingo(isBingo_), bingoUserName(std::move(bingoUserName_)) {}
    bool operator==(const GameOverMsg&) const = default;
};
QB_JSON_RECORD(GameOverMsg, isBingo, bingoUserName);
