/*
 * Turns answers and collected columns into points, and ranks the players. Each award passes
 * through addToTotal, which moves the total and then writes it into the local player's record held
 * by QuizMngr, so publishing that record afterwards carries the new score. The ranking does not
 * read this total: it sorts the users in ServerManager's list afresh on each call.
 */
#include "match/ScoreCtrl.h"

#include <algorithm>

#include "lobby/ServerManager.h"
#include "match/MessageBus.h"
#include "match/QuizMngr.h"
#include "platform/runtime/App.h"

ScoreCtrl* ScoreCtrl::Instance() { return qb::instanceOf<ScoreCtrl>(); }

void ScoreCtrl::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void ScoreCtrl::addToTotal(int points) {
    // Taken before the add; a wrong answer adds 0, so both scores are then equal.
    prevScore_ = totalScore_.value();
    totalScore_.add(points);
    if (auto* quiz = QuizMngr::Instance(); quiz && quiz->userDetailsRef) quiz->userDetailsRef->totalScore = totalScore_.value();
}

void ScoreCtrl::AddCorrectAnswerScore(bool isNumBtnPressed, bool isAnswerCorrect) {
    if (!isAnswerCorrect) {
        // Nothing changes, but a record set since the last change gets the total too.
        addToTotal(0);
        return;
    }
    int points = correctAnswerScoreIncrement;
    // The product's fraction is cut: 50 at 1.25 is 62.5 and gives 62 points.
    if (isNumBtnPressed)
        points = static_cast<int>(static_cast<float>(correctAnswerScoreIncrement) * pressedNumberBtnOnTicketMultiplier);
    addToTotal(points);
}

void ScoreCtrl::AddOneCollectedColumnBonus() { addToTotal(oneColumnCollectedBonus); }

void ScoreCtrl::AddBingoCollectedColumnBonus() { addToTotal(bingoCollectedBonus); }

void ScoreCtrl::SendUserProgressDataToClientManager() {
    auto* quiz = QuizMngr::Instance();
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::SEND_USER_PROGRESS_DATA,
                                             quiz ? RXPayload(quiz->userDetailsRef) : RXPayload()));
}

std::vector<PlayerPosData> ScoreCtrl::GetPlayerPosData(int numRequestedUsers) const {
    std::vector<PlayerPosData> rows;
    auto* server = ServerManager::Instance();
    if (!server) return rows;
    std::vector<const User*> users;
    for (const auto& u : server->AllUsersDataList)
        if (u) users.push_back(u.get());
    // Sorts pointers, so the server's own list keeps its order.
    std::stable_sort(users.begin(), users.end(), [](const User* a, const User* b) { return a->totalScore > b->totalScore; });
    for (const User* u : users) {
        // Zero or a negative request stops before the first row.
        if (static_cast<int>(rows.size()) >= numRequestedUsers) break;
        rows.emplace_back(u->username, static_cast<float>(u->totalScore));
    }
    return rows;
}
