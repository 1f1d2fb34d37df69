/*
 * Runs the match screen by writing texts, flags and rows for the canvas and tweening whatever
 * scene objects are present. For a draw, RotateRobotHead stores the number hidden, the
 * ON_FINISH_HEAD_ROT message then reveals it and unlocks its cell, and ShowWaitToFindNumberTimer
 * starts the fill. While the fill runs, each fixed step turns it into the tap multiplier, until a
 * tap sets isMultiplierSelected and so freezes the value for the score. ScoreCtrl supplies totals
 * and the top rows, GameMngr knows the collected numbers and carries out the leave. Longer
 * sequences are coroutines or tween completions, so an older one has to be stopped before a new
 * one writes the same field.
 */
#include "match/GameUIMngr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "match/GameMngr.h"
#include "match/MessageBus.h"
#include "match/NumBtn.h"
#include "match/QuizMngr.h"
#include "match/RobotAnimCallback.h"
#include "match/ScoreCtrl.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/tween/Tweens.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectTransform.h"

namespace {
// Anchored positions of the bottom block: x stays 0, so a move covers 219 + 147 = 366 units
// straight up or down.
constexpr qb::Vec2 kBlockUp{0, 219};
constexpr qb::Vec2 kBlockDown{0, -147};
constexpr float kBlockMoveSeconds = 0.3f;
}  // namespace

GameUIMngr* GameUIMngr::Instance() { return qb::instanceOf<GameUIMngr>(); }

void GameUIMngr::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void GameUIMngr::onStart() {
    qb::tween::init(app());
    if (!audioSource) audioSource = object().get<qb::AudioSource>();
    // If a link of this path is missing the image stays unset. The find window then only hides its
    // flag after the given time, and onFixedStep leaves the multiplier alone.
    if (waitToFindNumberTimerGO)
        if (auto* bg = waitToFindNumberTimerGO->findChild("FilledTimerBg"))
            if (auto* img = bg->findChild("FilledTimerImg")) waitToFindNumberTimerImg = img->get<qb::Image>();
    if (waitToFindNumberTimerImg) waitToFindNumberTimerInitColor = waitToFindNumberTimerImg->color();
    NumBtn::onNumberButtonPressed.in(app()).addForLife(*this, [this](const std::string& text) { OnNumberButtonPressed(text); });
    if (auto* score = ScoreCtrl::Instance()) {
        // The present total is copied first, so the label is right before the first change
        // arrives.
        totalUserScoreText = std::to_string(score->TotalScore().value());
        score->TotalScore().watch(*this, [this](const int& total) { totalUserScoreText = std::to_string(total); });
    }
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        switch (msg->msgID()) {
            case MSG_ID::ON_FINISH_HEAD_ROT: onHeadRotationFinished(); break;
            case MSG_ID::RECEIVE_USER_PROGRESS_DATA_FROM_CLIENT: {
                auto* score = ScoreCtrl::Instance();
                // The rows are fetched now and handed over by value, so the routine keeps its own
                // copy while it is suspended.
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

void GameUIMngr::onFixedStep() {
    // Once a tap has set isMultiplierSelected the multiplier must stay as it was at that moment;
    // without this check it would go on falling with the fill.
    if (!isWaitToFindNumberTimerCounting || isMultiplierSelected || !waitToFindNumberTimerImg) return;
    if (auto* score = ScoreCtrl::Instance())
        score->SetFastPressMultiplier(std::clamp(2.0f - waitToFindNumberTimerImg->fillAmount(), 1.2f, 1.8f));
}

// Shows the tenths above 1 as a whole number: 1.8 becomes "x8" and 1.2 becomes "x2". Rounding is
// needed because (1.8f - 1) * 10 need not be exactly 8 in floating point.
std::string GameUIMngr::MultiplierText(float multiplier) {
    return "x" + std::to_string(static_cast<long long>(std::lround((multiplier - 1.0f) * 10.0f)));
}

void GameUIMngr::OnNumberButtonPressed(const std::string& numText) {
    int value = -1;
    auto [end, ec] = std::from_chars(numText.data(), numText.data() + numText.size(), value);
    auto* game = GameMngr::Instance();
    // The whole text has to be a number: "12" passes, while "12a" or the empty label of a blank
    // cell does not and so finds no cell.
    const bool number = ec == std::errc() && end == numText.data() + numText.size();
    NumBtn* cell = nullptr;
    // A number already collected gives no multiplier text. Without a GameMngr no number counts as
    // collected.
    if (number && !(game && game->IsNumberCollected(value)))
        if (auto* parent = NumbersParent())
            for (auto* child : parent->children())
                if (auto* btn = child->get<NumBtn>(); btn && btn->LabelText() == numText) cell = btn;
    if (cell) {
        play(notifictnSound);
        // Stops onFixedStep from changing the multiplier, so the text below and the later score
        // see the same value.
        isMultiplierSelected = true;
        auto* score = ScoreCtrl::Instance();
        fastPressMultiplierText = MultiplierText(score ? score->CurFastPressMultiplier() : 1.0f);
        fastPressMultiplierTextShown = true;
        // A move left from an earlier tap would pull the same text away and hide it before this
        // tap's two seconds are over.
        multiplierMove_.kill();
        auto* cellRt = cell->object().get<qb::RectTransform>();
        if (fastPressMultiplierTextT && cellRt) {
            const qb::Vec2 at = cellRt->anchoredPosition();
            fastPressMultiplierTextT->setAnchoredPosition(at);
            fastPressMultiplierTextT->object().setActive(true);
            multiplierMove_ = qb::tween::anchorPosTo(*fastPressMultiplierTextT, {at.x, at.y + 600}, 2).onComplete([this] {
                fastPressMultiplierTextShown = false;
                if (fastPressMultiplierTextT) fastPressMultiplierTextT->object().setActive(false);
            });
        } else {
            // Without the text object only the flag is timed; an earlier pending hide is dropped
            // so that this tap gets its full two seconds.
            cancelInvoke("HideFastPressMultiplierText");
            invoke("HideFastPressMultiplierText", 2, [this] { fastPressMultiplierTextShown = false; });
        }
    }
    // Plays for any press, also when no cell matched.
    PlayBtnSound();
}

void GameUIMngr::PlayBtnSound() { play(btnSound); }

void GameUIMngr::play(const std::shared_ptr<qb::AudioClip>& clip) {
    if (audioSource && clip && audioSource->enabled()) audioSource->playOneShot(clip);
}

qb::SceneObject* GameUIMngr::NumbersParent() {
    // Looked up by name while the reference is empty, so callers must be ready for null when the
    // scene has no such object.
    if (!numbersParentT) numbersParentT = app().find("Numbers");
    return numbersParentT;
}

int GameUIMngr::QuantityUiNumberOnTicket() {
    auto* parent = NumbersParent();
    return parent ? static_cast<int>(parent->children().size()) : 0;
}

int GameUIMngr::GetColumnIdByCellTransform(const qb::SceneObject* cell) {
    // The position in this array is the column id, so the order of the lists must stay. Cells are
    // matched by object identity, not by their number.
    const std::vector<qb::Ref<qb::SceneObject>>* lists[] = {&cellsColumnTList_1, &cellsColumnTList_2,
                                                            &cellsColumnTList_3, &cellsColumnTList_4};
    for (int i = 0; i < 4; ++i)
        if (std::any_of(lists[i]->begin(), lists[i]->end(), [&](const auto& c) { return c.is(cell); })) return i;
    app().log().error("!!!! Didn't find needed number cell transform");
    return -1;
}

void GameUIMngr::PutNumsInCells(const std::vector<int>& ranNums, const std::vector<int>& emptCells) {
    std::vector<int> numbers = ranNums;
    std::size_t next = 0;  // the first unused number of the working copy
    // Four empty columns, indexed by the ids 0 to 3 from GetColumnIdByCellTransform. Handlers
    // share this list and may keep it after the method returns.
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
        // emptCells holds positions among the children, not numbers, and a blank cell uses up no
        // number. With emptCells {1} and ranNums {5, 9}, child 0 gets 5, child 1 is blank and
        // child 2 gets 9.
        if (std::find(emptCells.begin(), emptCells.end(), static_cast<int>(i)) != emptCells.end()) {
            if (btn) btn->SetLabelText("");
        } else if (next >= numbers.size()) {
            app().log().error("used index of ranNums list is out of range");
        } else if (btn) {
            // A child without a NumBtn does not get here, so next stays put and its number goes to
            // the following cell.
            numBtnsList.push_back(btn);
            btn->SetButtonNumAndColumnID(numbers[next], columnID);
            (*columns)[static_cast<std::size_t>(columnID)].Add(false, numbers[next]);
            ++next;
        }
        // Raised after each child that has a column, so a handler sees the columns as filled so
        // far and must not add them up over calls.
        onAddNumbersColumns.raise(columns);
    }
}

void GameUIMngr::SetUserName(const std::optional<std::string>& uName) { userNameInBingoScreenText = uName.value_or(""); }

void GameUIMngr::ShowHideGameRules(bool activate) { rulesShown = activate; }

void GameUIMngr::SetInitRanNumsGenerations(int max) { numbersGenerationsText = "0/" + std::to_string(max); }

void GameUIMngr::UpdateNumberOfGenerations(int cur, int max) {
    // The inner max keeps the bounds in order, because std::clamp is undefined when the low bound
    // exceeds the high one. With max 10, cur 12 shows "10/10".
    numbersGenerationsText = std::to_string(std::clamp(cur, 0, std::max(max, 0))) + "/" + std::to_string(max);
}

void GameUIMngr::UpdateDataInBotBlock(const std::vector<PlayerPosData>& players) {
    // Copies at most three rows; the min keeps the end iterator inside a shorter list.
    botBlockRows.assign(players.begin(),
                        players.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, players.size())));
}

void GameUIMngr::moveBotBlock(bool up) {
    if (botDataBlockRectT) qb::tween::anchorPosTo(*botDataBlockRectT, up ? kBlockUp : kBlockDown, kBlockMoveSeconds);
}

// Refreshes the rows on every call, but lifts the block only until both one-time flags are set. A
// first call with rows and delay 0.5 lifts it after 0.5 seconds, repeats the lift at about 1.0 and
// lowers it at about 4.0. Without rows the first part is skipped and stays available for a later
// call. Once both flags are set, a call changes just the rows.
qb::Routine GameUIMngr::ShowBotBlockRect(float delay, std::vector<PlayerPosData> players) {
    co_await qb::endOfFrame();
    UpdateDataInBotBlock(players);
    if (!players.empty() && !isBotBlockScoreShownOnce) {
        co_await qb::waitSeconds(delay);
        isMiximized = true;
        moveBotBlock(true);
        isBotBlockScoreShownOnce = true;
    }
    if (!isBotBlock1stTimeShown) {
        co_await qb::waitSeconds(delay);
        isMiximized = true;
        moveBotBlock(true);
        isBotBlock1stTimeShown = true;
        co_await qb::waitSeconds(3);
        moveBotBlock(false);  // isMiximized stays set
    }
}

void GameUIMngr::SetStartGameCountdownText(const std::string& text) {
    startGameCountdownShown = true;
    startGameCountdownText = text;
    play(countdownSound);
}

void GameUIMngr::DeactivateStartGameCountdownText() { startGameCountdownShown = false; }

void GameUIMngr::MaximazeBtn() {
    isMiximized = !isMiximized;
    moveBotBlock(isMiximized);
}

// Stores the number but keeps it hidden until onHeadRotationFinished, which also compares the cell
// labels with it, so this must run first.
void GameUIMngr::RotateRobotHead(int generatedNum) {
    generatedNumberShown = false;
    if (robotHeadRotAnimator) {
        robotHeadRotAnimator->setEnabled(true);
        robotHeadRotAnimator->setBool("RotateHead", true);
    }
    generatedNumber = std::to_string(generatedNum);
    play(headRotSound);
}

void GameUIMngr::onHeadRotationFinished() {
    generatedNumberShown = true;
    if (auto* parent = NumbersParent())
        for (auto* cell : parent->children())
            if (auto* btn = cell->get<NumBtn>())
                if (auto* b = btn->MyButton()) b->setInteractable(btn->LabelText() == generatedNumber);
    // Lets the next fill move the multiplier again after the previous tap froze it.
    isMultiplierSelected = false;
}

void GameUIMngr::ShowWaitToFindNumberTimer(float timeToWait) {
    waitToFindNumberTimerShown = true;
    if (waitToFindNumberTimerGO) waitToFindNumberTimerGO->setActive(true);
    if (waitToFindNumberTimerImg) {
        isWaitToFindNumberTimerCounting = true;
        // A tap before the first fixed step of this fill must not keep the last window's value.
        if (!isMultiplierSelected)
            if (auto* score = ScoreCtrl::Instance()) score->SetFastPressMultiplier(1.8f);
        // The tween runs from the present fill to 1, so a bar left full by the last window would
        // not move.
        waitToFindNumberTimerImg->setFillAmount(0);
        qb::tween::fillTo(*waitToFindNumberTimerImg, 1, timeToWait).onComplete([this] {
            waitToFindNumberTimerShown = false;
            if (waitToFindNumberTimerGO) waitToFindNumberTimerGO->setActive(false);
            // From here on onFixedStep leaves the multiplier at its last value, 1.2 after a full
            // fill.
            isWaitToFindNumberTimerCounting = false;
        });
    } else {
        cancelInvoke("HideWaitToFindNumberTimer");
        invoke("HideWaitToFindNumberTimer", timeToWait, [this] { waitToFindNumberTimerShown = false; });
    }
    play(clockTickSound);
}

void GameUIMngr::HideGeneratedNumberText() { generatedNumberShown = false; }

void GameUIMngr::PlayFailToSelectNumSound() {
    app().log().debug("sound: fail to select the number");
    play(failToSelectNumSound);
}

void GameUIMngr::StopPlayingSounds() {
    if (audioSource) audioSource->stop();
}

void GameUIMngr::ShowBonusQuestionTextOnQuizScreen(bool activate) { bonusQuestionTextShown = activate; }

void GameUIMngr::ShowAddedScoreText(int oldScore, int newScore) {
    play(notifictnSound);
    // The watcher on the total may already have written the new score; the old one is put back so
    // that the change shows at the peak of the pop.
    totalUserScoreText = std::to_string(oldScore);
    scorePop_.kill();
    if (!totalUserScoreTextT) {
        cancelInvoke("ShowNewScore");
        // Without the label object the number still changes after the same 0.4 seconds as with the
        // tween.
        invoke("ShowNewScore", 0.4, [this, newScore] { totalUserScoreText = std::to_string(newScore); });
        return;
    }
    scorePop_ = qb::tween::scaleTo(*totalUserScoreTextT, {1.4f, 1.4f, 1}, 0.4f).onComplete([this, newScore] {
        totalUserScoreText = std::to_string(newScore);
        totalUserScoreTextT->transform().localScale = {1, 1, 1};
        scorePop_ = qb::tween::scaleTo(*totalUserScoreTextT, 1.0f, 0.5f);
    });
}

void GameUIMngr::killScorePop() {
    // Only the screen's own tweens: other screens' animations and the bottom block keep moving.
    scorePop_.kill();
    cancelInvoke("ShowNewScore");
    // A pop stopped halfway can leave the label enlarged and on the old score, so scale and text
    // are both restored from known values.
    if (totalUserScoreTextT) totalUserScoreTextT->transform().localScale = {1, 1, 1};
    if (auto* score = ScoreCtrl::Instance()) totalUserScoreText = std::to_string(score->TotalScore().value());
    for (auto& t : cellTweens_) t.kill();
    cellTweens_.clear();
}

// Each loop fades the ring out and starts over; the last one ends at alpha 0, so a closing fade
// brings it back to 1. Both handles go into cellTweens_, which lets killScorePop stop either
// stage.
void GameUIMngr::BlinkImage(qb::Image& image, float duration, int loopsNum) {
    auto handle = qb::tween::fade(image, 0, duration).setLoops(loopsNum, qb::LoopType::Restart);
    handle.onComplete([this, img = &image, duration] { cellTweens_.push_back(qb::tween::fade(*img, 1, duration)); });
    cellTweens_.push_back(handle);
}

void GameUIMngr::BlinkColumn(int columnID, float duration, int loopsNum) {
    const std::vector<qb::Ref<qb::SceneObject>>* lists[] = {&cellsColumnTList_1, &cellsColumnTList_2,
                                                            &cellsColumnTList_3, &cellsColumnTList_4};
    // Checked before killScorePop, so a bad id neither stops running tweens nor indexes past the
    // four lists.
    if (columnID < 0 || columnID > 3) {
        app().log().error("BlinkColumn() can't find needed cellsColumnTList");
        return;
    }
    killScorePop();
    for (qb::SceneObject* cell : *lists[columnID]) {
        if (!cell) continue;
        auto* text = cell->findChild("Text");
        auto* btn = cell->get<NumBtn>();
        // Blank cells, and cells lacking a label, button or ring, do not blink.
        if (!text || !btn || btn->LabelText().empty()) continue;
        auto* circle = cell->findChild("SelectionCircle");
        if (!circle) continue;
        circle->setActive(true);
        if (auto* image = circle->get<qb::Image>()) BlinkImage(*image, duration, loopsNum);
    }
    // The picture list is set in the scene and may be shorter than four or have empty entries.
    if (static_cast<std::size_t>(columnID) < lineCollectedColumnImgGOArr.size() && lineCollectedColumnImgGOArr[columnID])
        lineCollectedColumnImgGOArr[columnID]->setActive(true);
    blinkedColumns.push_back(columnID);
}

void GameUIMngr::PlayCollectColumnSound() { play(collectColumnSound); }

void GameUIMngr::ShowBingo(const std::optional<std::string>& userName, std::optional<bool> byLocalPlayer) {
    auto* quiz = QuizMngr::Instance();
    std::optional<std::string> own = quiz && quiz->userDetailsRef ? quiz->userDetailsRef->username : std::nullopt;
    app().log().info("Show bingo element with user name that collected all numbers");
    app().log().error("BINGO: {}/{}", userName.value_or(""), own.value_or(""));
    // Another player may carry the same display name: the sender decides when it is known.
    if (byLocalPlayer.value_or(userName == own)) {
        bingoAnimationShown = true;
        return;
    }
    bottomPopupBingoText = userName.value_or("") + "   BINGO";
    bottomPopupBingoShown = true;
    // The old rows disappear at once; ShowBotBlockRect fills in fresh ones after the end of the
    // frame.
    botBlockRows.clear();
    auto* score = ScoreCtrl::Instance();
    startRoutine(ShowBotBlockRect(0.1f, score ? score->GetPlayerPosData(3) : std::vector<PlayerPosData>{}));
}

qb::Routine GameUIMngr::ShowSessionEndPanel(std::vector<PlayerPosData> players) {
    bingoAnimationShown = false;
    starSheetShown = true;
    play(gameWinSound);
    co_await qb::waitSeconds(2);
    endSessionShown = true;
    starSheetShown = false;
    // Highest score first; the stable sort keeps players with equal scores in the order they came
    // in.
    std::stable_sort(players.begin(), players.end(),
                     [](const PlayerPosData& a, const PlayerPosData& b) { return a.playerScores > b.playerScores; });
    // Done after sorting, so 12.9 still ranks above 12.1 although both show 12. Negative scores
    // show as 0.
    for (auto& row : players) row.playerScores = std::max(0.0f, std::trunc(row.playerScores));
    endBoardRows = std::move(players);
    ++endBoardShownCount;
}

void GameUIMngr::startLeave(bool isQuitting) {
    // The quit button and Escape share this flag, so whichever comes first decides how the match
    // is left and later presses are ignored.
    if (!quitOnce) return;
    quitOnce = false;
    if (auto* game = GameMngr::Instance()) startRoutine(game->DisconnectUserQuitOrStartNewGame(isQuitting));
}

void GameUIMngr::QuitGameBtn() { startLeave(true); }

void GameUIMngr::GoBackToRegistration() { startLeave(false); }
