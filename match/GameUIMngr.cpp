#include "match/GameUIMngr.h"

#include <algorithm>
#include <cmath>

#include "match/GameMngr.h"
#include "match/MessageBus.h"
#include "match/NumBtn.h"
#include "match/QuizMngr.h"
#include "match/RobotAnimCallback.h"
#include "match/ScoreCtrl.h"
#include "platform/runtime/App.h"
#include "platform/anim/Animator.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"

GameUIMngr* GameUIMngr::Instance() { return qb::instanceOf<GameUIMngr>(); }

void GameUIMngr::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void GameUIMngr::onStart() {
    if (auto* score = ScoreCtrl::Instance()) {
        totalUserScoreText = std::to_string(score->TotalScore().value());
        score->TotalScore().watch(*this, [this](const int& total) { totalUserScoreText = std::to_string(total); });
    }
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        switch (msg->msgID()) {
            case MSG_ID::ON_FINISH_HEAD_ROT: onHeadRotationFinished(); break;
            case MSG_ID::RECEIVE_USER_PROGRESS_DATA_FROM_CLIENT: {
                auto* score = ScoreCtrl::Instance();
                startRoutine(ShowBotBlockRect(0.5f, score ? score->GetPlayerPosData(3) : std::vector<PlayerPosData>{}));
                break;
            }
            default: break;
        }
    });
}

void GameUIMngr::onFrame() {
    if (app().service<qb::Input>().keyDown(qb::Key::Escape)) GoBackToRegistration();
}

qb::SceneObject* GameUIMngr::NumbersParent() {
    if (!numbersParentT) numbersParentT = app().find("Numbers");
    return numbersParentT;
}

int GameUIMngr::QuantityUiNumberOnTicket() {
    auto* parent = NumbersParent();
    return parent ? static_cast<int>(parent->children().size()) : 0;
}

int GameUIMngr::GetColumnIdByCellTransform(const qb::SceneObject* cell) {
    const std::vector<qb::SceneObject*>* lists[] = {&cellsColumnTList_1, &cellsColumnTList_2, &cellsColumnTList_3,
                                                    &cellsColumnTList_4};
    for (int i = 0; i < 4; ++i)
        if (std::find(lists[i]->begin(), lists[i]->end(), cell) != lists[i]->end()) return i;
    app().log().error("!!!! Didn't find needed number cell transform");
    return -1;
}

void GameUIMngr::PutNumsInCells(const std::vector<int>& ranNums, const std::vector<int>& emptCells) {
    std::vector<int> numbers = ranNums;
    std::size_t next = 0;  // the first unused number of the working copy
    auto columns = std::make_shared<std::vector<TicketColumn>>(4);
    auto* parent = NumbersParent();
    if (!parent) {
        app().log().error("Error in PutNumsInCells() in {} (GameUIMngr)\nno ticket cells' parent", object().name());
        return;
    }
    const auto children = parent->children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        qb::SceneObject* cell = children[i];
        int columnID = GetColumnIdByCellTransform(cell);
        if (columnID < 0) {
            app().log().error("Error in PutNumsInCells() in {} (GameUIMngr)\nCan't find needed number cell transform",
                              object().name());
            continue;
        }
        auto* btn = cell->get<NumBtn>();
        if (std::find(emptCells.begin(), emptCells.end(), static_cast<int>(i)) != emptCells.end()) {
            if (btn) btn->SetLabelText("");
        } else if (next >= numbers.size()) {
            app().log().error("used index of ranNums list is out of range");
        } else if (btn) {
            numBtnsList.push_back(btn);
            btn->SetButtonNumAndColumnID(numbers[next], columnID);
            (*columns)[static_cast<std::size_t>(columnID)].Add(false, numbers[next]);
            ++next;
        }
        onAddNumbersColumns.raise(columns);
    }
}

void GameUIMngr::SetUserName(const std::optional<std::string>& uName) { userNameInBingoScreenText = uName.value_or(""); }

void GameUIMngr::ShowHideGameRules(bool activate) { rulesShown = activate; }

void GameUIMngr::SetInitRanNumsGenerations(int max) { numbersGenerationsText = "0/" + std::to_string(max); }

void GameUIMngr::UpdateNumberOfGenerations(int cur, int max) {
    numbersGenerationsText = std::to_string(std::clamp(cur, 0, std::max(max, 0))) + "/" + std::to_string(max);
}

qb::Routine GameUIMngr::ShowBotBlockRect(float delay, std::vector<PlayerPosData> players) {
    co_await qb::endOfFrame();
    botBlockRows.assign(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, players.size())));
    if (!players.empty() && !isBotBlockScoreShownOnce) {
        co_await qb::waitSeconds(delay);
        isMiximized = true;
        isBotBlockScoreShownOnce = true;
    }
    if (!isBotBlock1stTimeShown) {
        co_await qb::waitSeconds(delay);
        isMiximized = true;
        isBotBlock1stTimeShown = true;
        co_await qb::waitSeconds(3);
        // Lowered; the flag stays set as it does on the real block.
    }
}

void GameUIMngr::RotateRobotHead(int generatedNum) {
    generatedNumberShown = false;
    generatedNumber = std::to_string(generatedNum);
    if (robotHeadRotAnimator) {
        robotHeadRotAnimator->setEnabled(true);
        robotHeadRotAnimator->setBool("RotateHead", true);
    }
}

void GameUIMngr::onHeadRotationFinished() {
    generatedNumberShown = true;
    if (auto* parent = NumbersParent())
        for (auto* cell : parent->children())
            if (auto* btn = cell->get<NumBtn>())
                if (auto* b = btn->MyButton()) b->setInteractable(btn->LabelText() == generatedNumber);
}

void GameUIMngr::ShowWaitToFindNumberTimer(float timeToWait) {
    waitToFindNumberTimerShown = true;
    cancelInvoke("HideWaitToFindNumberTimer");
    invoke("HideWaitToFindNumberTimer", timeToWait, [this] { waitToFindNumberTimerShown = false; });
}

void GameUIMngr::HideGeneratedNumberText() { generatedNumberShown = false; }

void GameUIMngr::PlayFailToSelectNumSound() { app().log().debug("sound: fail to select the number"); }

void GameUIMngr::StopPlayingSounds() {}

void GameUIMngr::ShowBonusQuestionTextOnQuizScreen(bool activate) { bonusQuestionTextShown = activate; }

void GameUIMngr::ShowAddedScoreText(int /*oldScore*/, int newScore) { totalUserScoreText = std::to_string(newScore); }

void GameUIMngr::BlinkColumn(int columnID, float /*duration*/, int /*loopsNum*/) {
    if (columnID < 0 || columnID > 3) {
        app().log().error("BlinkColumn() can't find needed cellsColumnTList");
        return;
    }
    blinkedColumns.push_back(columnID);
}

void GameUIMngr::PlayCollectColumnSound() { app().log().debug("sound: column collected"); }

void GameUIMngr::ShowBingo(const std::optional<std::string>& userName) {
    auto* quiz = QuizMngr::Instance();
    std::optional<std::string> own = quiz && quiz->userDetailsRef ? quiz->userDetailsRef->username : std::nullopt;
    app().log().info("Show bingo element with user name that collected all numbers");
    app().log().error("BINGO: {}/{}", userName.value_or(""), own.value_or(""));
    if (userName == own) {
        bingoAnimationShown = true;
        return;
    }
    bottomPopupBingoText = userName.value_or("") + "   BINGO";
    bottomPopupBingoShown = true;
    botBlockRows.clear();
    auto* score = ScoreCtrl::Instance();
    startRoutine(ShowBotBlockRect(0.1f, score ? score->GetPlayerPosData(3) : std::vector<PlayerPosData>{}));
}

qb::Routine GameUIMngr::ShowSessionEndPanel(std::vector<PlayerPosData> players) {
    bingoAnimationShown = false;
    starSheetShown = true;
    co_await qb::waitSeconds(2);
    endSessionShown = true;
    starSheetShown = false;
    std::stable_sort(players.begin(), players.end(),
                     [](const PlayerPosData& a, const PlayerPosData& b) { return a.playerScores > b.playerScores; });
    for (auto& row : players) row.playerScores = std::max(0.0f, std::trunc(row.playerScores));
    endBoardRows = std::move(players);
    ++endBoardShownCount;
}

void GameUIMngr::startLeave(bool isQuitting) {
    if (!quitOnce) return;
    quitOnce = false;
    if (auto* game = GameMngr::Instance()) startRoutine(game->DisconnectUserQuitOrStartNewGame(isQuitting));
}

void GameUIMngr::QuitGameBtn() { startLeave(true); }

void GameUIMngr::GoBackToRegistration() { startLeave(false); }
