#include "match/QuizMngr.h"

#include <charconv>

#include "content/QuizLoader.h"
#include "match/GameMngr.h"
#include "match/MessageBus.h"

QuizMngr* QuizMngr::Instance() { return qb::instanceOf<QuizMngr>(); }

void QuizMngr::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject); }

void QuizMngr::onStart() {
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        if (msg->msgID() == MSG_ID::SEND_SELECTED_QUESTION_DETAILS) ReceiveSelectedQuestionDetails(msg->data());
    });
}

void QuizMngr::ReadAllQuestionsOfCurrentCategoryScanned(int code) {
    currentCategoryQuestionList.clear();
    auto* loader = QuizLoader::Instance();
    if (!loader) return;
    const auto& all = loader->quiz.questionList;
    for (const auto& q : all) {
        if (!q.catgryCode || q.catgryCode->empty()) continue;
        const std::string& s = *q.catgryCode;
        int value = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (ec == std::errc() && end == s.data() + s.size() && value == code) currentCategoryQuestionList.push_back(q);
    }
    if (!currentCategoryQuestionList.empty()) return;
    for (const auto& q : all)
        if (q.categoryName && q.categoryName->find("General") != std::string::npos)
            currentCategoryQuestionList.push_back(q);
}

void QuizMngr::ReceiveSelectedQuestionDetails(const RXPayload& data) {
    auto selector = data.as<QuestionRecvFormat>();
    if (!selector) return;
    recvQuestDetails = selector;
    ShowQuestion(*selector);
}

void QuizMngr::ShowQuestion(const QuestionRecvFormat& selector) {
    categoryTopicVisitedIndex = -1;
    catIDForCatHolderRef = selector.categoryID;
    categoryTopicVisitedIndex = selector.categoryCode;
    ReadAllQuestionsOfCurrentCategoryScanned(selector.categoryCode);
    randPickedQuestionNum = app().random().range(0, static_cast<int>(currentCategoryQuestionList.size()));
    currentQuestion_.reset();
    if (!currentCategoryQuestionList.empty())
        currentQuestion_ = currentCategoryQuestionList[static_cast<std::size_t>(randPickedQuestionNum)];
    else
        app().log().warn("no question for category code {} and none of a General category", selector.categoryCode);
    // A new selector while a question is shown starts a new show at once.
    stopAllRoutines();
    questionShown_ = true;
    answerBtnPressed_ = false;
    startRoutine(timerRoutine());
}

qb::Routine QuizMngr::timerRoutine() {
    co_await qb::waitSeconds(questionTime);
    QuestionTimeUp();
}

void QuizMngr::judged(bool correct) {
    OnSetAnswerState.raise(correct);
    if (auto* game = GameMngr::Instance()) {
        game->OnSetAnswerState(correct);
        game->SetCellAsCollected(correct);
    }
}

void QuizMngr::SelectAnswer(std::optional<int> answerPosition) {
    if (!questionShown_ || answerBtnPressed_) return;
    answerBtnPressed_ = true;
    if (!answerPosition) {
        judged(false);
        startRoutine(closeRoutine());
        return;
    }
    bool correct = false;
    if (currentQuestion_ && *answerPosition >= 0 &&
        *answerPosition < static_cast<int>(currentQuestion_->answers.size())) {
        const auto& tapped = currentQuestion_->answers[static_cast<std::size_t>(*answerPosition)].answer;
        for (const auto& a : currentQuestion_->answers)
            if (a.isCorrect && a.answer == tapped) correct = true;
    }
    judged(correct);
}

void QuizMngr::QuestionTimeUp() {
    if (!questionShown_) return;
    if (!answerBtnPressed_) SelectAnswer(std::nullopt);
    else startRoutine(closeRoutine());
}

qb::Routine QuizMngr::closeRoutine() {
    co_await qb::waitSeconds(_delay);
    questionShown_ = false;
    answerBtnPressed_ = false;
    currentQuestion_.reset();
    onQuestionStageFinished.raise();
    ++numOfAskedQuestions;
}

void QuizMngr::SetCatgrySavingDataList() {
    if (!userDetailsRef) return;
    auto& rows = *userDetailsRef->savingCatgryData;
    rows.clear();
    auto* loader = QuizLoader::Instance();
    if (!loader) loader = app().findComponent<QuizLoader>(true);
    if (!loader) return;
    for (const auto& category : loader->categoryTexture.catgryScanTextureList) {
        SavedCategory row;
        row.headerName = category.catgryName;
        rows.push_back(std::move(row));
    }
}
