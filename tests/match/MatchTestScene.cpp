/*
 * Builds match scenes filled with sample questions and a user, and plays them by script.
 * BuildMatchScene has the game's own builder create the parts, then adds the content and the user;
 * AddMatchScene wraps the same function in a registered scene, so a reload runs it again.
 * CurrentScene collects the parts from the managers' instances, for use once the scene has been
 * rebuilt. ScriptedPlayer polls those managers each frame and acts at most once per shown question
 * and once per tap window.
 */
#include "MatchTestScene.h"

#include <algorithm>

#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace matchtest {

// Categories count from 1 so that typeIndex and catgryCode match the picture codes set in
// BuildMatchScene. The id is the category times 100 plus the position: category 2, position 3
// gives 203. Ids stay unique while perCategory is at most 100.
Quiz SampleQuiz(int categories, int perCategory) {
    Quiz quiz;
    for (int c = 1; c <= categories; ++c)
        for (int k = 0; k < perCategory; ++k) {
            Question q;
            q.id = c * 100 + k;
            q.question = "Question " + std::to_string(k) + " of category " + std::to_string(c);
            q.categoryName = "Category " + std::to_string(c);
            q.typeIndex = c;
            q.catgryCode = std::to_string(c);
            for (int a = 0; a < 4; ++a) q.answers.push_back(Answer{"answer " + std::to_string(a), a == 0});
            quiz.questionList.push_back(q);
        }
    return quiz;
}

MatchScene BuildMatchScene(qb::App& app, const SceneOptions& o) {
    MatchScene s = qb::BuildMatchScene(app, {.viewId = o.viewId,
                                             .roundLimit = o.roundLimit,
                                             .questionTime = o.questionTime,
                                             .rollSeconds = o.rollSeconds,
                                             .withVoice = o.withVoice,
                                             .startInactive = o.startInactive,
                                             .looks = o.looks});
    std::vector<ScanTexture> categories;
    for (int c = 0; c < o.categories; ++c) {
        ScanTexture t;
        t.catgrytypeIndex = c;
        t.catgryName = "Category " + std::to_string(c + 1);
        t.catgryCode = std::to_string(c + 1);
        categories.push_back(t);
    }
    // With categories at 0 the picture list stays empty, but the quiz still gets the questions of
    // one category.
    qb::SetMatchContent(s, SampleQuiz(std::max(o.categories, 1)), std::move(categories));

    auto user = std::make_shared<User>();
    user->username = o.userName;
    user->userEmail = o.email;
    // Without a nickname the id is made from the name and its length, so "Ana" becomes "Ana_id3"
    // and every run gives the same id.
    user->userInternalName = o.nickName.empty() ? o.userName + "_id" + std::to_string(o.userName.size()) : o.nickName;
    s.quiz->userDetailsRef = user;
    return s;
}

void Load(qb::App& app) { qb::LoadMatch(app); }

void AddMatchScene(qb::App& app, SceneOptions options, std::function<void(const MatchScene&)> onBuilt) {
    // Both captures are copies, because the builder is kept and runs again on each reload, after
    // this call has returned.
    int index = app.addScene("match", [options, onBuilt](qb::App& a) {
        MatchScene s = BuildMatchScene(a, options);
        if (onBuilt) onBuilt(s);
    });
    app.loadScene(index);
}

MatchScene CurrentScene(qb::App& app) {
    // Instance() takes no App, so the scope has to name this one before the managers are looked
    // up.
    qb::App::Scope scope(app);
    MatchScene s;
    s.game = GameMngr::Instance();
    s.ui = GameUIMngr::Instance();
    s.quiz = QuizMngr::Instance();
    s.score = ScoreCtrl::Instance();
    s.globals = Globals::Instance();
    s.loader = QuizLoader::Instance();
    s.server = ServerManager::Instance();
    s.head = RobotAnimCallback::Instance();
    if (s.ui && s.ui->NumbersParent())
        for (auto* c : s.ui->NumbersParent()->children()) s.cells.push_back(c->get<NumBtn>());
    return s;
}

// Works on edges: a question or tap window that was closed last frame and is open now starts a
// timer and clears its done flag. If either manager is absent the frame is skipped and the
// remembered state stays as it was.
void ScriptedPlayer::onFrame() {
    auto* quiz = QuizMngr::Instance();
    auto* game = GameMngr::Instance();
    if (!quiz || !game) return;
    const double now = app().time();

    bool shown = quiz->IsQuestionShown();
    if (shown && !wasShown_) {
        ++questionsSeen;
        shownAt_ = now;
        answered_ = false;
    }
    wasShown_ = shown;
    // The buttons take taps once the answers have been typed.
    if (shown && !answered_ && quiz->AnswerButtonsOpen() && now - shownAt_ >= answerDelay) {
        // Set before the policy is asked, so the policy runs once per question and Reply::None is
        // not asked again on the next frame.
        answered_ = true;
        const Question* q = quiz->CurrentQuestion();
        Reply a = q ? policy(*q) : Reply::None;
        if (q && a != Reply::None) {
            for (qb::SceneObject* btn : quiz->answerBtnList) {
                const auto* label = btn && btn->activeInHierarchy() ? QuizMngr::AnswerLabel(*btn) : nullptr;
                if (!label) continue;
                bool right = false;
                for (const auto& answer : q->answers)
                    if (answer.isCorrect && answer.answer.value_or("") == label->text()) right = true;
                // True when the button's correctness matches the wanted reply. With the sample
                // quiz, Correct picks "answer 0" and Wrong picks the first active button with any
                // other text.
                if (right == (a == Reply::Correct)) {
                    quiz->SelectAnswer(btn);
                    break;
                }
            }
        }
    }

    bool open = game->allowSelectNumberOnTicket;
    if (open && !windowWasOpen_) {
        windowOpenedAt_ = now;
        tapped_ = false;
    }
    windowWasOpen_ = open;
    if (open && tapCells && !tapped_ && now - windowOpenedAt_ >= tapDelay) {
        // Set before the search, so each window gets one attempt even when no cell matches;
        // tapsMade counts only real presses.
        tapped_ = true;
        if (auto* ui = GameUIMngr::Instance())
            for (NumBtn* btn : ui->numBtnsList)
                if (btn->Interactable() && btn->LabelText() == ui->generatedNumber) {
                    btn->MyButton()->press();
                    ++tapsMade;
                    break;
                }
    }
}

}  // namespace matchtest
