#pragma once
// The match screen's manager: fills the ticket, rolls the robot head, runs the find window's
// fill and the tap multiplier, pops the score, blinks collected columns, shows the bingo, the
// bottom block with the running top three and the end board, and starts the leave once.
//
// What the loop shows is kept as plain values (texts, shown flags, rows) that the screen's looks
// put on the canvas; what moves (the fill, the multiplier text, the score's scale, the bottom
// block, the cells' rings) is tweened on the scene objects given below when they are there.
// Names from other players are shown as plain text, never as markup.
//
// Error policy: a missing scene reference skips its part of a step; a column id outside 0 to 3
// is logged and ignored. Nothing here fails.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/PlayerPosData.h"
#include "match/TicketColumn.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"
#include "platform/tween/TweenHandle.h"

namespace qb {
class Animator;
class AudioClip;
class AudioSource;
class Image;
class RectTransform;
class SceneObject;
}
class NumBtn;

class GameUIMngr : public qb::Component {
public:
    using Columns = std::shared_ptr<std::vector<TicketColumn>>;

    static GameUIMngr* Instance();

    // Scene references.
    qb::Ref<qb::SceneObject> numbersParentT;  // found by the name "Numbers" when not set
    std::vector<qb::Ref<qb::SceneObject>> cellsColumnTList_1;
    std::vector<qb::Ref<qb::SceneObject>> cellsColumnTList_2;
    std::vector<qb::Ref<qb::SceneObject>> cellsColumnTList_3;
    std::vector<qb::Ref<qb::SceneObject>> cellsColumnTList_4;
    qb::Ref<qb::Animator> robotHeadRotAnimator;  // with the boolean parameter "RotateHead"
    qb::Ref<qb::RectTransform> botDataBlockRectT;  // the bottom block, moved up and down
    qb::Ref<qb::SceneObject> waitToFindNumberTimerGO;  // holds "FilledTimerBg/FilledTimerImg"
    qb::Ref<qb::SceneObject> totalUserScoreTextT;      // the score label's object (its pop)
    qb::Ref<qb::RectTransform> fastPressMultiplierTextT;  // in a frame placed like the ticket
    std::vector<qb::Ref<qb::SceneObject>> lineCollectedColumnImgGOArr;
    qb::Ref<qb::AudioSource> audioSource;  // the object's own source when not set
    std::shared_ptr<qb::AudioClip> countdownSound, btnSound, headRotSound, clockTickSound, failToSelectNumSound,
        notifictnSound, collectColumnSound, gameWinSound;

    qb::Ref<qb::Image> waitToFindNumberTimerImg;  // found at start
    qb::Color waitToFindNumberTimerInitColor{};
    bool isWaitToFindNumberTimerCounting = false;
    bool isMultiplierSelected = false;  // the drawn number was tapped in this roll

    std::vector<qb::Ref<NumBtn>> numBtnsList;  // the filled cells, in fill order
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
    // byLocalPlayer: whether the announcing sender is this client's player; without it (no
    // room) the name decides.
    void ShowBingo(const std::optional<std::string>& userName, std::optional<bool> byLocalPlayer = std::nullopt);
    qb::Routine ShowSessionEndPanel(std::vector<PlayerPosData> players);

    // Leaving: the end board's quit button quits, Escape goes back to the start screens.
    void QuitGameBtn();
    void GoBackToRegistration();
    void MaximazeBtn();
    // Public hooks without a caller in the game: a countdown label over the screen.
    void SetStartGameCountdownText(const std::string& text);
    void DeactivateStartGameCountdownText();
    void PlayBtnSound();
    void UpdateDataInBotBlock(const std::vector<PlayerPosData>& players);
    // The tap handler: the multiplier text over the tapped cell, frozen multiplier, sounds.
    void OnNumberButtonPressed(const std::string& numText);
    static std::string MultiplierText(float multiplier);

    // The screen's state as the loop left it.
    std::string userNameInBingoScreenText;
    std::string numbersGenerationsText;
    std::string totalUserScoreText = "0";
    std::string bottomPopupBingoText;
    std::string fastPressMultiplierText;
    std::string startGameCountdownText;
    bool startGameCountdownShown = false;
    bool fastPressMultiplierTextShown = false;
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
    void onFixedStep() override;

private:
    void onHeadRotationFinished();
    void startLeave(bool isQuitting);
    void play(const std::shared_ptr<qb::AudioClip>& clip);
    void moveBotBlock(bool up);
    void killScorePop();
    void BlinkImage(qb::Image& image, float duration, int loopsNum);

    qb::TweenHandle scorePop_;
    std::vector<qb::TweenHandle> cellTweens_;
    qb::TweenHandle multiplierMove_;
};
