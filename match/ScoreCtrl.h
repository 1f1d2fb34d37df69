#pragma once
// The local player's score in the match: answer points, the tap multiplier and the column and
// bingo bonuses, copied into the player's record after every change; and the boards' ranking.
#include <vector>

#include "match/PlayerPosData.h"
#include "platform/runtime/Component.h"
#include "platform/rx/ObservableInt.h"

class ScoreCtrl : public qb::Component {
public:
    static ScoreCtrl* Instance();

    int correctAnswerScoreIncrement = 50;
    float pressedNumberBtnOnTicketMultiplier = 1;
    int oneColumnCollectedBonus = 100;
    int bingoCollectedBonus = 400;

    // The total, watched by the score label.
    qb::ObservableInt& TotalScore() { return totalScore_; }
    int PrevScore() const { return prevScore_; }
    float CurFastPressMultiplier() const { return pressedNumberBtnOnTicketMultiplier; }
    void SetFastPressMultiplier(float v) { pressedNumberBtnOnTicketMultiplier = v; }

    void AddCorrectAnswerScore(bool isNumBtnPressed, bool isAnswerCorrect);
    void AddOneCollectedColumnBonus();
    void AddBingoCollectedColumnBonus();
    // Publishes the local player's record as SEND_USER_PROGRESS_DATA.
    void SendUserProgressDataToClientManager();
    // The first n players known on this peer, highest total first (equal totals keep their order).
    std::vector<PlayerPosData> GetPlayerPosData(int numRequestedUsers) const;

protected:
    void onWake() override;

private:
    void addToTotal(int points);
    qb::ObservableInt totalScore_{0};
    int prevScore_ = 0;
};
