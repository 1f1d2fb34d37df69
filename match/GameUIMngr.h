#pragma once
// The match screen. This copy fills the ticket, ends the robot head's roll on the cells, starts
// the leave on Escape or the quit button, and keeps what the match loop shows (texts, shown
// flags, the end board's rows) as plain values; drawing them comes with the screen itself.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/PlayerPosData.h"
#include "match/TicketColumn.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"

namespace qb {
class Animator;
class SceneObject;
}
class NumBtn;

class GameUIMngr : public qb::Component {
public:
    using Columns = std::shared_ptr<std::vector<TicketColumn>>;

    static GameUIMngr* Instance();

    // Scene references.
    qb::SceneObject* numbersParentT = nullptr;  // found by the name "Numbers" when not set
    std::vector<qb::SceneObject*> cellsColumnTList_1;
    std::vector<qb::SceneObject*> cellsColumnTList_2;
    std::vector<qb::SceneObject*> cellsColumnTList_3;
    std::vector<qb::SceneObject*> cellsColumnTList_4;
    qb::Animator* robotHeadRotAnimator = nullptr;  // with the boolean parameter "RotateHead"

    std::vector<NumBtn*> numBtnsList;  // the filled cells, in fill order
    std::string generatedNumber;       // the current roll's number as text
    bool quitOnce = true;              // leaving has not been started yet
    bool isMiximized = false;
    bool isBotBlockScoreShownOnce = false;
    bool isBotBlock1stTimeShown = false;

    // Raised while the ticket is filled, always with the same four-column list.
    qb::EventList<const Columns&> onAddNumbersColumns;

    // The ticket.
    qb::SceneObject* NumbersParent();
    int QuantityUiNumberOnTicket();
    void PutNumsInCells(const std::vector<int>& ranNums, const std::vector<int>& emptCells);
    int GetColumnIdByCellTransform(const qb::SceneObject* cell);

    // What the match loop shows.
    void SetUserName(const std::optional<std::string>& uName);
    void ShowHideGameRules(bool activate);
    void SetInitRanNumsGenerations(int max);
    void UpdateNumberOfGenerations(int cur, int max);
    qb::Routine ShowBotBlockRect(float delay, std::vector<PlayerPosData> players);
    void RotateRobotHead(int generatedNum);
    void ShowWaitToFindNumberTimer(float timeToWait);
    void HideGeneratedNumberText();
    void PlayFailToSelectNumSound();
    void StopPlayingSounds();
    void ShowBonusQuestionTextOnQuizScreen(bool activate);
    void ShowAddedScoreText(int oldScore, int newScore);
    void BlinkColumn(int columnID, float duration, int loopsNum);
    void PlayCollectColumnSound();
    void ShowBingo(const std::optional<std::string>& userName);
    qb::Routine ShowSessionEndPanel(std::vector<PlayerPosData> players);

    // Leaving: the end board's quit button quits, Escape goes back to the start screens.
    void QuitGameBtn();
    void GoBackToRegistration();

    // The screen's state as the loop left it.
    std::string userNameInBingoScreenText;
    std::string numbersGenerationsText;
    std::string totalUserScoreText = "0";
    std::string bottomPopupBingoText;
    bool rulesShown = false;
    bool generatedNumberShown = false;
    bool waitToFindNumberTimerShown = false;
    bool bonusQuestionTextShown = false;
    bool bingoAnimationShown = false;
    bool bottomPopupBingoShown = false;
    bool starSheetShown = false;
    bool endSessionShown = false;
    std::vector<PlayerPosData> endBoardRows;
    int endBoardShownCount = 0;
    std::vector<int> blinkedColumns;
    std::vector<PlayerPosData> botBlockRows;

protected:
    void onWake() override;
    void onStart() override;
    void onFrame() override;

private:
    void onHeadRotationFinished();
    void startLeave(bool isQuitting);
};
