/*
 * Plays by polling: each frame the find window and the question are compared with what was seen
 * the frame before, and a fresh opening draws a complete plan from the seeded generator. The plan
 * is carried out by a pointer click once its time has come, and a later frame checks whether the
 * click took effect. Both watchers draw from the one generator, so the order of the draws decides
 * what a seed replays.
 */
#include "app/DemoPlayer.h"

#include <vector>

#include "app/MatchScreen.h"
#include "match/GameMngr.h"
#include "match/GameUIMngr.h"
#include "match/NumBtn.h"
#include "match/QuizMngr.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

namespace qb {

void DemoPlayer::Setup(std::uint64_t seed, Skill skill) {
    random_.seed(seed);
    skill_ = skill;
}

// Looked up once, so the MatchScreen must exist by now; without it onFrame does nothing.
void DemoPlayer::onStart() { screen_ = app().findComponent<MatchScreen>(true); }

void DemoPlayer::clickAt(const SceneObject& target) {
    auto* rt = RectTransform::of(target);
    if (!rt) return;
    const auto corners = rt->worldCorners();
    const Vec2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    app().service<Input>().click(centre);
    ++clicks;
}

void DemoPlayer::onFrame() {
    if (!screen_) return;
    auto* game = GameMngr::Instance();
    auto* ui = GameUIMngr::Instance();
    auto* quiz = QuizMngr::Instance();
    if (!game || !ui || !quiz) return;
    const double now = app().time();
    watchWindow(now, *game, *ui);
    watchQuestion(now, *game, *quiz);
}

void DemoPlayer::watchWindow(double now, const GameMngr& game, const GameUIMngr& ui) {
    const bool open = game.allowSelectNumberOnTicket;
    if (open && !windowWasOpen_) {
        // The delay is drawn even when no tap is planned, so a window makes the same calls on the
        // generator either way.
        tapPlanned_ = random_.value() < skill_.tapChance;
        tapAt_ = now + random_.range(static_cast<float>(skill_.tapDelayMin), static_cast<float>(skill_.tapDelayMax));
        tapClicked_ = false;
    }
    windowWasOpen_ = open;
    // A click lands in the next frame's input phase.
    if (tapFrame_ >= 0 && app().frameCount() > tapFrame_) {
        // A tap clicked in frame 100 is judged from frame 101 on, by whether the match registered
        // a pressed cell.
        if (!game.isNumberCellBtnPressed) ++clicksMissed;
        tapFrame_ = -1;
    }
    if (!open || !tapPlanned_ || tapClicked_ || now < tapAt_) return;
    // Set before the search, so a window gets one attempt even if no cell matches the number.
    tapClicked_ = true;
    for (NumBtn* btn : ui.numBtnsList)
        if (btn && btn->Interactable() && btn->LabelText() == ui.generatedNumber) {
            clickAt(btn->object());
            tapFrame_ = app().frameCount();
            return;
        }
}

void DemoPlayer::watchQuestion(double now, const GameMngr& game, QuizMngr& quiz) {
    const bool shown = quiz.IsQuestionShown();
    const Question* q = quiz.CurrentQuestion();
    const int id = q ? q->id : -1;
    // A changed id counts as a new question even if the display never closed in between.
    if (shown && (!questionWasShown_ || id != questionId_)) {
        questionRound_ = game.curNumOfNewRanNumGenerations;
        auto& round = rounds[questionRound_];
        round.tapped = game.isNumberCellBtnPressed;
        round.answer = Answer::None;
        // With a silentChance of 0.05, a draw of 0.03 lets the time run out and one of 0.4
        // answers.
        answerPlanned_ = random_.value() >= skill_.silentChance;
        wantsRight_ = random_.value() < skill_.rightChance;
        answerAt_ =
            now + random_.range(static_cast<float>(skill_.answerDelayMin), static_cast<float>(skill_.answerDelayMax));
        clickedAnswer_ = -1;
    }
    questionWasShown_ = shown;
    questionId_ = shown ? id : -1;
    if (answerFrame_ >= 0 && app().frameCount() > answerFrame_) {
        if (!quiz.AnswerGiven()) ++clicksMissed;
        answerFrame_ = -1;
    }
    // The buttons take taps once the answers have been typed.
    if (!shown || !q || !answerPlanned_ || clickedAnswer_ >= 0 || !quiz.AnswerButtonsOpen() || now < answerAt_) return;

    auto isRight = [q](const std::string& text) {
        for (const auto& a : q->answers)
            if (a.isCorrect && a.answer.value_or("") == text) return true;
        return false;
    };
    std::vector<int> right, wrong;
    for (std::size_t i = 0; i < quiz.answerBtnList.size(); ++i) {
        const SceneObject* btn = quiz.answerBtnList[i];
        const Label* label = btn && btn->activeInHierarchy() ? QuizMngr::AnswerLabel(*btn) : nullptr;
        if (!label) continue;
        (isRight(label->text()) ? right : wrong).push_back(static_cast<int>(i));
    }
    // The wanted kind gives way when it has no buttons: with `right` empty a wrong one is taken,
    // and with `wrong` empty a right one.
    const auto& pool = (wantsRight_ && !right.empty()) || wrong.empty() ? right : wrong;
    if (pool.empty()) return;
    clickedAnswer_ = pool[static_cast<std::size_t>(random_.range(0, static_cast<int>(pool.size())))];
    const SceneObject* target = quiz.answerBtnList[static_cast<std::size_t>(clickedAnswer_)];
    const bool aimedRight = isRight(QuizMngr::AnswerLabel(*target)->text());
    clickAt(*target);
    answerFrame_ = app().frameCount();
    // Records what was aimed at, not what the match counted; a click that missed shows in
    // clicksMissed.
    rounds[questionRound_].answer = aimedRight ? Answer::Right : Answer::Wrong;
}

}  // namespace qb
