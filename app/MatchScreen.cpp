#include "app/MatchScreen.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "content/QuizLoader.h"
#include "match/GameMngr.h"
#include "match/GameUIMngr.h"
#include "match/MatchNetwork.h"
#include "match/Globals.h"
#include "match/NumBtn.h"
#include "match/QuestionTimer.h"
#include "match/QuizMngr.h"
#include "match/ScoreCtrl.h"
#include "platform/anim/Animator.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace qb {

namespace {

void setText(Label* label, const std::string& value) {
    if (label && label->text() != value) label->setText(value);
}

void show(SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// A widget's own object; a widget that is gone has none.
void show(Component* widget, bool on) { show(widget ? &widget->object() : nullptr, on); }

bool hasText(const Label* label) { return label && !label->text().empty(); }

void setColor(Image* image, Color c) {
    if (image && image->color() != c) image->setColor(c);
}

std::string wholeNumber(float v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

// Keeps `now` in `kept`; true when they differed.
template <class T> bool differs(T& kept, const T& now) {
    if (kept == now) return false;
    kept = now;
    return true;
}

}  // namespace

void MatchScreen::Refresh() {
    if (!game || !ui || !quiz) return;
    // Every part is looked at again once the tree moved: a widget may have come or gone.
    const bool treeMoved = !shownOnce_ || differs(sceneShown_, app().sceneVersion());
    shownOnce_ = true;
    refreshHeader(treeMoved);
    refreshHead(treeMoved);
    refreshTicket(treeMoved);
    refreshBoards(treeMoved);
    refreshQuestion(treeMoved);
    refreshEnd(treeMoved);
}

void MatchScreen::refreshHeader(bool treeMoved) {
    const MatchNetwork* net = game->Network();
    const auto players = net ? net->PlayerCount() : game->PlayersInGameArr().size();
    bool changed = treeMoved;
    changed |= differs(header_.userName, ui->userNameInBingoScreenText);
    changed |= differs(header_.rounds, ui->numbersGenerationsText);
    changed |= differs(header_.score, ui->totalUserScoreText);
    changed |= differs(header_.players, players);
    changed |= differs(header_.rules, ui->rulesShown);
    if (!changed) return;
    setText(userNameText, ui->userNameInBingoScreenText);
    setText(roundsText, ui->numbersGenerationsText);
    setText(scoreText, ui->totalUserScoreText);
    setText(playersText, std::to_string(players) + (players == 1 ? " player" : " players"));
    show(rulesPanel, ui->rulesShown);
}

void MatchScreen::refreshHead(bool treeMoved) {
    const bool rolling = ui->robotHeadRotAnimator && ui->robotHeadRotAnimator->enabled();

    // The fill itself is tweened by the screen's manager; the label counts the seconds left.
    const bool timerShown = ui->waitToFindNumberTimerShown;
    if (timerShown && !timerWasShown_) timerShownAt_ = app().time();
    timerWasShown_ = timerShown;
    int secondsLeft = -1;
    if (timerShown) {
        float length = 6;
        if (globals)
            length = game->isRanGeneratedNumExistsInTicketCache ? globals->timeToFindNumberOnTicket
                                                                : globals->timeToFakeFindNumberOnTicket;
        const double elapsed = app().time() - timerShownAt_;
        secondsLeft = std::max(0, static_cast<int>(std::ceil(length - elapsed)));
    }

    bool changed = treeMoved;
    changed |= differs(head_.rolling, rolling);
    changed |= differs(head_.numberShown, ui->generatedNumberShown);
    changed |= differs(head_.number, ui->generatedNumber);
    changed |= differs(head_.secondsLeft, secondsLeft);
    if (!changed) return;
    setText(generatedNumberText, rolling ? "?" : ui->generatedNumberShown ? ui->generatedNumber : "");
    if (timerShown) setText(waitTimerText, std::to_string(secondsLeft));
}

void MatchScreen::refreshTicket(bool treeMoved) {
    bool changed = treeMoved;
    changed |= differs(ticket_.labels, NumBtn::LabelsVersion(app()));
    changed |= differs(ticket_.blinked, ui->blinkedColumns);
    changed |= differs(ticket_.filled, cellFilled);
    changed |= differs(ticket_.blank, cellBlank);
    changed |= differs(ticket_.cells, cells.size());
    changed |= differs(ticket_.backs, cellBacks.size());
    changed |= differs(ticket_.lines, columnLines.size());
    if (!changed) return;
    // The backing panels are this screen's own: only it colours them, so a panel whose cell
    // kept its state keeps the colour it was given.
    cellBackShown_.resize(cellBacks.size());
    for (std::size_t i = 0; i < cells.size() && i < cellBacks.size(); ++i) {
        const Color c = cells[i] && hasText(cells[i]->MyNumText()) ? cellFilled : cellBlank;
        if (cellBackShown_[i] == c) continue;
        cellBackShown_[i] = c;
        setColor(cellBacks[i], c);
    }
    for (std::size_t c = 0; c < columnLines.size(); ++c)
        show(columnLines[c], std::find(ui->blinkedColumns.begin(), ui->blinkedColumns.end(), static_cast<int>(c)) !=
                                 ui->blinkedColumns.end());
}

void MatchScreen::refreshBoards(bool treeMoved) {
    bool changed = treeMoved;
    changed |= differs(boards_.multiplier, ui->fastPressMultiplierText);
    changed |= differs(boards_.rows, ui->botBlockRows);
    changed |= differs(boards_.popup, ui->bottomPopupBingoShown);
    changed |= differs(boards_.popupText, ui->bottomPopupBingoText);
    if (!changed) return;
    setText(multiplierText, ui->fastPressMultiplierText);
    for (std::size_t k = 0; k < topNames.size() && k < topScores.size(); ++k) {
        const bool has = k < ui->botBlockRows.size();
        show(topNames[k].get(), has);
        show(topScores[k].get(), has);
        if (!has) continue;
        setText(topNames[k], ui->botBlockRows[k].playerName.value_or(""));
        setText(topScores[k], wholeNumber(ui->botBlockRows[k].playerScores));
    }
    show(bingoPopup, ui->bottomPopupBingoShown);
    setText(bingoPopupText, ui->bottomPopupBingoText);
}

void MatchScreen::refreshQuestion(bool treeMoved) {
    if (!quiz->IsQuestionShown()) return;
    static const std::string kNone;
    const Question* q = quiz->CurrentQuestion();
    const auto index = static_cast<std::size_t>(quiz->catIDForCatHolderRef);
    const auto& categories = quiz->catListHolderRef.categoryList;
    const bool known = quiz->catIDForCatHolderRef >= 0 && index < categories.size();
    const std::optional<std::string>* name = known ? &categories[index].headerName : q ? &q->categoryName : nullptr;
    const std::string& category = name && *name ? **name : kNone;
    std::string_view result;
    if (quiz->AnswerGiven())
        result = !quiz->answerBtnObjTemp ? "Time is up" : quiz->ansResultStatus ? "Right!" : "Wrong answer";

    // The timer's fill moves in every frame of the question; the texts seldom.
    if (questionTimerFill) {
        const QuestionTimer* timer = quiz->timerRef;
        const float total = timer ? timer->totalQuestionTime : 0;
        const float left = total > 0 ? std::clamp(timer->questionTimeLeft / total, 0.0f, 1.0f) : 0.0f;
        if (questionTimerFill->fillAmount() != left) questionTimerFill->setFillAmount(left);
    }
    bool changed = treeMoved;
    if (question_.category != category) {
        question_.category = category;
        changed = true;
    }
    changed |= differs(question_.bonus, ui->bonusQuestionTextShown);
    if (question_.result != result) {
        question_.result = result;
        changed = true;
    }
    if (!changed) return;
    setText(categoryNameText, category);
    show(bonusQuestionText, ui->bonusQuestionTextShown);
    setText(resultText, question_.result);
}

void MatchScreen::refreshEnd(bool treeMoved) {
    const std::string own = quiz->userDetailsRef ? quiz->userDetailsRef->username.value_or("") : "";
    bool changed = treeMoved;
    changed |= differs(end_.star, ui->starSheetShown);
    changed |= differs(end_.bingo, ui->bingoAnimationShown);
    changed |= differs(end_.userName, ui->userNameInBingoScreenText);
    changed |= differs(end_.board, ui->endSessionShown);
    if (ui->endSessionShown) {
        changed |= differs(end_.own, own);
        changed |= differs(end_.rows, ui->endBoardRows);
        changed |= differs(end_.isBingo, game->isBingo);
        changed |= differs(end_.popupText, ui->bottomPopupBingoText);
        changed |= differs(end_.rounds, ui->numbersGenerationsText);
        changed |= differs(end_.rowOwn, rowOwn);
        changed |= differs(end_.rowNormal, rowNormal);
    }
    if (!changed) return;
    show(starSheet, ui->starSheetShown);
    show(bingoAnimation, ui->bingoAnimationShown);
    setText(bingoAnimationText, ui->userNameInBingoScreenText);
    show(endBoard, ui->endSessionShown);
    if (!ui->endSessionShown) return;

    for (std::size_t k = 0; k < endRows.size(); ++k) {
        const bool has = k < ui->endBoardRows.size();
        show(endRows[k].get(), has);
        if (k < endNames.size()) show(endNames[k].get(), has);
        if (k < endScores.size()) show(endScores[k].get(), has);
        if (!has) continue;
        const auto& row = ui->endBoardRows[k];
        setColor(endRows[k], row.playerName && *row.playerName == own ? rowOwn : rowNormal);
        if (k < endNames.size()) setText(endNames[k], row.playerName.value_or(""));
        if (k < endScores.size()) setText(endScores[k], wholeNumber(row.playerScores));
    }
    std::string summary;
    const std::string suffix = "   BINGO";
    if (game->isBingo)
        summary = "BINGO by " + own + "!";
    else if (ui->bottomPopupBingoText.size() > suffix.size() &&
             ui->bottomPopupBingoText.compare(ui->bottomPopupBingoText.size() - suffix.size(), suffix.size(), suffix) ==
                 0)
        summary =
            "BINGO by " + ui->bottomPopupBingoText.substr(0, ui->bottomPopupBingoText.size() - suffix.size()) + "!";
    else
        summary = "Rounds played: " + ui->numbersGenerationsText;
    setText(endSummaryText, summary);
}

}  // namespace qb
