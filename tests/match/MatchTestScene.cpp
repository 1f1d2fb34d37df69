#include "MatchTestScene.h"

#include "platform/anim/Animator.h"
#include "platform/realtime/NetView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/runtime/SceneObject.h"

namespace matchtest {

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
    MatchScene s;
    if (o.withVoice && !VoiceSessionManager::Instance()) app.createObject("VoiceSessionManager").add<VoiceSessionManager>();

    auto& canvas = app.createObject("MainGameCanvas");
    auto& numbers = app.createObject("Numbers", &canvas);
    s.ui = &canvas.add<GameUIMngr>();
    for (int i = 0; i < 28; ++i) {
        auto& cell = app.createObject("Cell" + std::to_string(i), &numbers);
        cell.add<qb::Image>();
        auto& button = cell.add<qb::Button>();
        app.createObject("Text", &cell).add<qb::Label>();
        app.createObject("SelectionCircle", &cell).add<qb::Image>();
        auto& btn = cell.add<NumBtn>();
        button.onClick.add(btn, [b = &btn] { b->PressNum(); });
        s.cells.push_back(&btn);
        auto& lists = i < 7 ? s.ui->cellsColumnTList_1
                      : i < 14 ? s.ui->cellsColumnTList_2
                      : i < 21 ? s.ui->cellsColumnTList_3
                               : s.ui->cellsColumnTList_4;
        lists.push_back(&cell);
    }
    auto& head = app.createObject("HeadImage", &canvas);
    app.createObject("GeneratedNumberText", &head);
    s.head = &head.add<RobotAnimCallback>();
    auto& animator = head.add<qb::Animator>();
    qb::AnimatorClip roll{"Roll", o.rollSeconds, false, "RotateHead", {}, {}};
    roll.onEnd([cb = s.head] { cb->FinishHeadRotation(); });
    animator.addClip(std::move(roll));
    animator.setEnabled(false);
    s.head->myAnimator = &animator;
    s.ui->robotHeadRotAnimator = &animator;

    auto& managers = app.createObject("MainGameManagers");
    s.globals = &managers.add<Globals>();
    s.score = &managers.add<ScoreCtrl>();
    s.quiz = &managers.add<QuizMngr>();
    s.quiz->questionTime = o.questionTime;
    app.createObject("SFXManager", &managers).add<SFXManager>();
    s.server = &managers.add<ServerManager>();
    auto& loaderObj = app.createObject("QuizLoader", &managers);
    s.loader = &loaderObj.add<QuizLoader>();
    s.loader->quiz = SampleQuiz(std::max(o.categories, 1));
    for (int c = 0; c < o.categories; ++c) {
        ScanTexture t;
        t.catgrytypeIndex = c;
        t.catgryName = "Category " + std::to_string(c + 1);
        t.catgryCode = std::to_string(c + 1);
        s.loader->categoryTexture.catgryScanTextureList.push_back(t);
        s.quiz->shuffledID.push_back(c);
    }
    auto& gameObj = app.createObject("GameMngr", &managers);
    if (o.viewId != 0) gameObj.add<qb::NetView>(o.viewId);
    s.game = &gameObj.add<GameMngr>();
    s.game->maxNumOfNewRanNumGenerations = o.roundLimit;

    auto user = std::make_shared<User>();
    user->username = o.userName;
    user->userEmail = o.email;
    user->userInternalName = o.nickName.empty() ? o.userName + "_id" + std::to_string(o.userName.size()) : o.nickName;
    s.quiz->userDetailsRef = user;
    if (o.startInactive) {
        canvas.setActive(false);
        managers.setActive(false);
    }
    return s;
}

void Load(qb::App& app) {
    app.callInto([&] {
        for (const char* name : {"MainGameManagers", "MainGameCanvas"})
            for (auto* root : app.roots())
                if (root->name() == name) root->setActive(true);
        if (auto* g = Globals::Instance()) g->isGameStarted = true;
    });
}

void AddMatchScene(qb::App& app, SceneOptions options, std::function<void(const MatchScene&)> onBuilt) {
    int index = app.addScene("match", [options, onBuilt](qb::App& a) {
        MatchScene s = BuildMatchScene(a, options);
        if (onBuilt) onBuilt(s);
    });
    app.loadScene(index);
}

MatchScene CurrentScene(qb::App& app) {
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
    if (shown && !answered_ && !quiz->AnswerGiven() && now - shownAt_ >= answerDelay) {
        answered_ = true;
        const Question* q = quiz->CurrentQuestion();
        Reply a = q ? policy(*q) : Reply::None;
        if (q && a != Reply::None) {
            int pos = -1;
            for (std::size_t i = 0; i < q->answers.size(); ++i)
                if (q->answers[i].isCorrect == (a == Reply::Correct)) {
                    pos = static_cast<int>(i);
                    break;
                }
            if (pos >= 0) quiz->SelectAnswer(pos);
        }
    }

    bool open = game->allowSelectNumberOnTicket;
    if (open && !windowWasOpen_) {
        windowOpenedAt_ = now;
        tapped_ = false;
    }
    windowWasOpen_ = open;
    if (open && tapCells && !tapped_ && now - windowOpenedAt_ >= tapDelay) {
        tapped_ = true;
        if (auto* ui = GameUIMngr::Instance())
            for (auto* btn : ui->numBtnsList)
                if (btn->Interactable() && btn->LabelText() == ui->generatedNumber) {
                    btn->MyButton()->press();
                    ++tapsMade;
                    break;
                }
    }
}

}  // namespace matchtest
