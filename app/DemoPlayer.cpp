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
#include "platform/ui/RectTransform.h"

namespace qb {

void DemoPlayer::Setup(std::uint64_t seed, Skill skill) {
    random_.seed(seed);
    skill_ = skill;
}

void DemoPlayer::onStart() { screen_ = app().findComponent<MatchScreen>(true); }

void DemoPlayer::clickAt(const SceneObject& target) {
    auto* rt = RectTransform::of(target);
    if (!rt) return;
    const auto corners = rt->worldCorners();
    const Vec2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    app().ext<Input>().click(centre);
    ++clicks;
}

void DemoPlayer::onFrame() {
    if (!screen_ || !GameMngr::Instance() || !GameUIMngr::Instance() || !QuizMngr::Instance()) return;
    const double now = app().time();
    watchWindow(now);
    watchQuestion(now);
}

void DemoPlayer::watchWindow(double now) {
    auto* game = GameMngr::Instance();
    auto* ui = GameUIMngr::Instance();
    const bool open = game->allowSelectNumberOnTicket;
    if (open && !windowWasOpen_) {
        tapPlanned_ = random_.value() < skill_.tapChance;
        tapAt_ = now + random_.range(static_cast<float>(skill_.tapDelayMin), static_cast<float>(skill_.tapDelayMax));
        tapClicked_ = false;
    }
    windowWasOpen_ = open;
    // A click lands in the next frame's input phase.
    if (tapFrame_ >= 0 && app().frameCount() > tapFrame_) {
        if (!game->isNumberCellBtnPressed) ++clicksMissed;
        tapFrame_ = -1;
    }
    if (!open || !tapPlanned_ || tapClicked_ || now < tapAt_) return;
    tapClicked_ = true;
    for (auto* btn : ui->numBtnsList)
        if (btn && btn->Interactable() && btn->LabelText() == ui->generatedNumber) {
            clickAt(btn->object());
            tapFrame_ = app().frameCount();
            return;
        }
}

void DemoPlayer::watchQuestion(double now) {
    auto* game = GameMngr::Instance();
    auto* quiz = QuizMngr::Instance();
    const bool shown = quiz->IsQuestionShown();
    const Question* q = quiz->CurrentQuestion();
    const int id = q ? q->id : -1;
    if (shown && (!questionWasShown_ || id != questionId_)) {
        questionRound_ = game->curNumOfNewRanNumGenerations;
        auto& round = rounds[questionRound_];
        round.tapped = game->isNumberCellBtnPressed;
        round.answer = Answer::None;
        answerPlanned_ = random_.value() >= skill_.silentChance;
        wantsRight_ = random_.value() < skill_.rightChance;
        answerAt_ =
            now + random_.range(static_cast<float>(skill_.answerDelayMin), static_cast<float>(skill_.answerDelayMax));
        clickedAnswer_ = -1;
    }
    questionWasShown_ = shown;
    questionId_ = shown ? id : -1;
    if (answerFrame_ >= 0 && app().frameCount() > answerFrame_) {
        if (!quiz->AnswerGiven()) ++clicksMissed;
        answerFrame_ = -1;
    }
    if (!shown || !q || !answerPlanned_ || clickedAnswer_ >= 0 || quiz->AnswerGiven() || now < answerAt_) return;

    std::vector<int> right, wrong;
    for (std::size_t i = 0; i < q->answers.size() && i < screen_->answerButtons.size(); ++i)
        (q->answers[i].isCorrect ? right : wrong).push_back(static_cast<int>(i));
    const auto& pool = (wantsRight_ && !right.empty()) || wrong.empty() ? right : wrong;
    if (pool.empty()) return;
    clickedAnswer_ = pool[static_cast<std::size_t>(random_.range(0, static_cast<int>(pool.size())))];
    clickAt(screen_->answerButtons[static_cast<std::size_t>(clickedAnswer_)]->object());
    answerFrame_ = app().frameCount();
    rounds[questionRound_].answer =
        q->answers[static_cast<std::size_t>(clickedAnswer_)].isCorrect ? Answer::Right : Answer::Wrong;
}

}  // namespace qb
