/*
 * Copies the plain values kept by the match managers onto the widgets of the match, question and
 * end screens. Refresh first brings its cached manager pointers up to date, then passes one "tree
 * moved" flag through the part methods in a fixed order. Each part compares the managers' values
 * with the copy it kept from its last pass and leaves early when nothing differs and the tree
 * stood still. The small helpers at the top accept null widgets and skip writes that would change
 * nothing, so a part can rewrite its whole group cheaply.
 */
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

// Compares before writing, so a part that reruns because of one changed value leaves its other
// labels untouched.
void setText(Label* label, const std::string& value) {
    if (label && label->text() != value) label->setText(value);
}

// Tests the object's own active flag, not whether its parents are active, since that flag is what
// setActive changes.
void show(SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// A widget's own object; a widget that is gone has none.
void show(Component* widget, bool on) { show(widget ? &widget->object() : nullptr, on); }

bool hasText(const Label* label) { return label && !label->text().empty(); }

void setColor(Image* image, Color c) {
    if (image && image->color() != c) image->setColor(c);
}

// Cuts the fraction off towards zero instead of rounding: 12.9 gives "12" and -0.5 gives "0".
std::string wholeNumber(float v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

// Keeps `now` in `kept`; true when they differed.
template <class T> bool differs(T& kept, const T& now) {
    // Both sides must have the same type T. The stored copy is overwritten on a difference, so
    // asking twice about the same change gives true only the first time.
    if (kept == now) return false;
    kept = now;
    return true;
}

}  // namespace

// The raw manager pointers are valid only for the structure version at which they were read, so
// the lookup has to come before any part uses them. headRolling_ is sampled in the same place and
// otherwise keeps its value.
void MatchScreen::Refresh() {
    // The managers are looked up through their references again only when the tree's structure
    // moved: a manager that goes, and the head's animator being enabled or disabled, move it.
    if (!liveOnce_ || differs(liveAt_, app().structureVersion())) {
        liveOnce_ = true;
        game_ = game.get();
        ui_ = ui.get();
        quiz_ = quiz.get();
        globals_ = globals.get();
        const qb::Animator* head = ui_ ? ui_->robotHeadRotAnimator.get() : nullptr;
        headRolling_ = head && head->enabled();
    }
    // Leaving here happens before the scene version is compared, so a tree move seen while a
    // manager is missing is not used up and still reaches the parts later. Globals may be null;
    // refreshHead copes with that.
    if (!game_ || !ui_ || !quiz_) return;
    // Every part is looked at again once the tree moved: a widget may have come or gone.
    const bool treeMoved = !shownOnce_ || differs(sceneShown_, app().sceneVersion());
    // The flag is worked out once and handed to all six parts, because differs has already stored
    // the new version and a second comparison would report no move.
    shownOnce_ = true;
    refreshHeader(treeMoved);
    refreshHead(treeMoved);
    refreshTicket(treeMoved);
    refreshBoards(treeMoved);
    refreshQuestion(treeMoved);
    refreshEnd(treeMoved);
}

void MatchScreen::refreshHeader(bool treeMoved) {
    const MatchNetwork* net = game_->Network();
    const auto players = net ? net->PlayerCount() : game_->PlayersInGameArr().size();
    bool changed = treeMoved;
    // The |= operator evaluates its right side even when changed is already true. With a
    // short-circuiting || the later copies would stay old and cause another full pass in the next
    // frame.
    changed |= differs(header_.userName, ui_->userNameInBingoScreenText);
    changed |= differs(header_.rounds, ui_->numbersGenerationsText);
    changed |= differs(header_.score, ui_->totalUserScoreText);
    changed |= differs(header_.players, players);
    changed |= differs(header_.rules, ui_->rulesShown);
    if (!changed) return;
    setText(userNameText, ui_->userNameInBingoScreenText);
    setText(roundsText, ui_->numbersGenerationsText);
    setText(scoreText, ui_->totalUserScoreText);
    // Only a count of exactly 1 takes the singular, so an empty match reads "0 players".
    setText(playersText, std::to_string(players) + (players == 1 ? " player" : " players"));
    show(rulesPanel, ui_->rulesShown);
}

void MatchScreen::refreshHead(bool treeMoved) {
    const bool rolling = headRolling_;

    // The fill itself is tweened by the screen's manager; the label counts the seconds left.
    const bool timerShown = ui_->waitToFindNumberTimerShown;
    // The start time is taken on the change from hidden to shown, so the countdown runs from the
    // first refresh that sees the timer. Updating timerWasShown_ must come after this test.
    if (timerShown && !timerWasShown_) timerShownAt_ = app().time();
    timerWasShown_ = timerShown;
    int secondsLeft = -1;
    if (timerShown) {
        // Six seconds is the fallback when there is no Globals. Otherwise the length depends on
        // whether the drawn number is on the ticket, and it is read again on each refresh.
        float length = 6;
        if (globals_)
            length = game_->isRanGeneratedNumExistsInTicketCache ? globals_->timeToFindNumberOnTicket
                                                                : globals_->timeToFakeFindNumberOnTicket;
        const double elapsed = app().time() - timerShownAt_;
        // Rounding up keeps a started second visible: with a length of 6, 0.2 seconds elapsed
        // gives 6, 5.1 gives 1 and 6.0 gives 0. The lower bound stops a late frame from showing a
        // negative number.
        secondsLeft = std::max(0, static_cast<int>(std::ceil(length - elapsed)));
    }

    bool changed = treeMoved;
    changed |= differs(head_.rolling, rolling);
    changed |= differs(head_.numberShown, ui_->generatedNumberShown);
    changed |= differs(head_.number, ui_->generatedNumber);
    changed |= differs(head_.secondsLeft, secondsLeft);
    if (!changed) return;
    // The question mark wins while the head rolls, even if a number is flagged as shown; with
    // neither, the label is emptied.
    setText(generatedNumberText, rolling ? "?" : ui_->generatedNumberShown ? ui_->generatedNumber : "");
    // A hidden timer keeps its last text, so the -1 that marks the hidden state never reaches the
    // label.
    if (timerShown) setText(waitTimerText, std::to_string(secondsLeft));
}

void MatchScreen::refreshTicket(bool treeMoved) {
    bool changed = treeMoved;
    // Cell labels are watched through one version number instead of comparing the text of each
    // cell in every frame.
    changed |= differs(ticket_.labels, NumBtn::LabelsVersion(app()));
    changed |= differs(ticket_.blinked, ui_->blinkedColumns);
    changed |= differs(ticket_.filled, cellFilled);
    changed |= differs(ticket_.blank, cellBlank);
    changed |= differs(ticket_.cells, cells.size());
    changed |= differs(ticket_.backs, cellBacks.size());
    changed |= differs(ticket_.lines, columnLines.size());
    if (!changed) return;
    // The backing panels are this screen's own: only it colours them, so a panel whose cell
    // kept its state keeps the colour it was given.
    cellBackShown_.resize(cellBacks.size());
    // Cells and panels are paired by index, so the shorter list sets the limit. A missing cell
    // counts as blank.
    for (std::size_t i = 0; i < cells.size() && i < cellBacks.size(); ++i) {
        const Color c = cells[i] && hasText(cells[i]->MyNumText()) ? cellFilled : cellBlank;
        if (cellBackShown_[i] == c) continue;
        cellBackShown_[i] = c;
        setColor(cellBacks[i], c);
    }
    // A line is visible only while its index is among the blinked columns: with {2} only
    // columnLines[2] is shown.
    for (std::size_t c = 0; c < columnLines.size(); ++c)
        show(columnLines[c], std::find(ui_->blinkedColumns.begin(), ui_->blinkedColumns.end(), static_cast<int>(c)) !=
                                 ui_->blinkedColumns.end());
}

void MatchScreen::refreshBoards(bool treeMoved) {
    bool changed = treeMoved;
    changed |= differs(boards_.multiplier, ui_->fastPressMultiplierText);
    changed |= differs(boards_.rows, ui_->botBlockRows);
    changed |= differs(boards_.popup, ui_->bottomPopupBingoShown);
    changed |= differs(boards_.popupText, ui_->bottomPopupBingoText);
    if (!changed) return;
    setText(multiplierText, ui_->fastPressMultiplierText);
    // Slots beyond the available rows are hidden, not cleared. With two rows and three slots, the
    // third slot's labels are switched off and keep their old text.
    for (std::size_t k = 0; k < topNames.size() && k < topScores.size(); ++k) {
        const bool has = k < ui_->botBlockRows.size();
        show(topNames[k].get(), has);
        show(topScores[k].get(), has);
        if (!has) continue;
        setText(topNames[k], ui_->botBlockRows[k].playerName.value_or(""));
        setText(topScores[k], wholeNumber(ui_->botBlockRows[k].playerScores));
    }
    show(bingoPopup, ui_->bottomPopupBingoShown);
    setText(bingoPopupText, ui_->bottomPopupBingoText);
}

void MatchScreen::refreshQuestion(bool treeMoved) {
    if (!quiz_->IsQuestionShown()) return;
    static const std::string kNone;
    const Question* q = quiz_->CurrentQuestion();
    // A negative id turns into a huge index here, so known tests the signed id as well as the
    // upper bound before the list is read.
    const auto index = static_cast<std::size_t>(quiz_->catIDForCatHolderRef);
    const auto& categories = quiz_->catListHolderRef.categoryList;
    const bool known = quiz_->catIDForCatHolderRef >= 0 && index < categories.size();
    // The category list's header name comes first; an id outside the list falls back to the
    // question's own category name. If neither gives a name, category refers to the static empty
    // string, which outlives the call.
    const std::optional<std::string>* name = known ? &categories[index].headerName : q ? &q->categoryName : nullptr;
    const std::string& category = name && *name ? **name : kNone;
    std::string_view result;
    // The result stays empty until an answer is recorded. An answer without a pressed button means
    // the time ran out, so that is checked before right or wrong.
    if (quiz_->AnswerGiven())
        result = !quiz_->answerBtnObjTemp ? "Time is up" : quiz_->ansResultStatus ? "Right!" : "Wrong answer";

    // The timer's fill moves in every frame of the question; the texts seldom.
    if (questionTimerFill) {
        const QuestionTimer* timer = quiz_->timerRef;
        const float total = timer ? timer->totalQuestionTime : 0;
        // The share of time left, for example 5 of 20 seconds gives 0.25. A missing timer makes
        // total 0, so the timer pointer is not read in that case.
        const float left = total > 0 ? std::clamp(timer->questionTimeLeft / total, 0.0f, 1.0f) : 0.0f;
        if (questionTimerFill->fillAmount() != left) questionTimerFill->setFillAmount(left);
    }
    bool changed = treeMoved;
    if (question_.category != category) {
        question_.category = category;
        changed = true;
    }
    changed |= differs(question_.bonus, ui_->bonusQuestionTextShown);
    // The result is a string_view over literals while the kept copy is a string, so differs does
    // not fit and the copy is made by hand only on a change.
    if (question_.result != result) {
        question_.result = result;
        changed = true;
    }
    if (!changed) return;
    setText(categoryNameText, category);
    show(bonusQuestionText, ui_->bonusQuestionTextShown);
    setText(resultText, question_.result);
}

void MatchScreen::refreshEnd(bool treeMoved) {
    const std::string own = quiz_->userDetailsRef ? quiz_->userDetailsRef->username.value_or("") : "";
    bool changed = treeMoved;
    changed |= differs(end_.star, ui_->starSheetShown);
    changed |= differs(end_.bingo, ui_->bingoAnimationShown);
    changed |= differs(end_.userName, ui_->userNameInBingoScreenText);
    changed |= differs(end_.board, ui_->endSessionShown);
    // The board's contents are compared only while it is open. Its opening changes end_.board,
    // which alone forces a full pass, so copies that aged while it was closed do no harm.
    if (ui_->endSessionShown) {
        changed |= differs(end_.own, own);
        changed |= differs(end_.rows, ui_->endBoardRows);
        changed |= differs(end_.isBingo, game_->isBingo);
        changed |= differs(end_.popupText, ui_->bottomPopupBingoText);
        changed |= differs(end_.rounds, ui_->numbersGenerationsText);
        changed |= differs(end_.rowOwn, rowOwn);
        changed |= differs(end_.rowNormal, rowNormal);
    }
    if (!changed) return;
    show(starSheet, ui_->starSheetShown);
    show(bingoAnimation, ui_->bingoAnimationShown);
    setText(bingoAnimationText, ui_->userNameInBingoScreenText);
    show(endBoard, ui_->endSessionShown);
    if (!ui_->endSessionShown) return;

    for (std::size_t k = 0; k < endRows.size(); ++k) {
        const bool has = k < ui_->endBoardRows.size();
        show(endRows[k].get(), has);
        if (k < endNames.size()) show(endNames[k].get(), has);
        if (k < endScores.size()) show(endScores[k].get(), has);
        if (!has) continue;
        const auto& row = ui_->endBoardRows[k];
        // The player's own row is found by name. A row without a name never matches, even when the
        // own name is empty too.
        setColor(endRows[k], row.playerName && *row.playerName == own ? rowOwn : rowNormal);
        if (k < endNames.size()) setText(endNames[k], row.playerName.value_or(""));
        if (k < endScores.size()) setText(endScores[k], wholeNumber(row.playerScores));
    }
    // The own bingo is tested first. Otherwise the winner's name is cut from the popup text: "Ann
    // BINGO" gives "BINGO by Ann!". A text that is just the suffix has no name in it and falls
    // through to the rounds line.
    std::string summary;
    const std::string suffix = "   BINGO";
    if (game_->isBingo)
        summary = "BINGO by " + own + "!";
    else if (ui_->bottomPopupBingoText.size() > suffix.size() &&
             ui_->bottomPopupBingoText.compare(ui_->bottomPopupBingoText.size() - suffix.size(), suffix.size(), suffix) ==
                 0)
        summary =
            "BINGO by " + ui_->bottomPopupBingoText.substr(0, ui_->bottomPopupBingoText.size() - suffix.size()) + "!";
    else
        summary = "Rounds played: " + ui_->numbersGenerationsText;
    setText(endSummaryText, summary);
}

}  // namespace qb
