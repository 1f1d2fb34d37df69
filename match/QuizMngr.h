#pragma once
// The question stage of every client. This copy holds what the match loop and the scores use:
// the local player's record, the category indexes, the category match, one question per
// selector with its answer time and the 2 s close, the answer judged by the answers' flags, and
// the stage-finished event. Nothing here answers by itself: a player (or a test) calls
// SelectAnswer while a question is shown.
#include <memory>
#include <optional>
#include <vector>

#include "content/Question.h"
#include "content/User.h"
#include "match/QuestionRecvFormat.h"
#include "match/RXMsg.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"

class QuizMngr : public qb::Component {
public:
    static QuizMngr* Instance();

    std::shared_ptr<User> userDetailsRef = std::make_shared<User>();
    int randPickedQuestionNum = 0;
    int categoryTopicVisitedIndex = -1;  // the category code shown last; -1 outside a show
    std::shared_ptr<QuestionRecvFormat> recvQuestDetails = std::make_shared<QuestionRecvFormat>();
    std::vector<Question> currentCategoryQuestionList;
    std::optional<qb::LocalDateTime> gameStartTime;
    std::optional<qb::LocalDateTime> gameEndTime;
    std::vector<int> shuffledID;  // the category indexes 0 to n-1
    int numOfAskedQuestions = 0;
    int catIDForCatHolderRef = 0;
    float _delay = 2;           // seconds from the time-up to the stage's end
    float questionTime = 20;    // the answer time of one question

    qb::EventList<> onQuestionStageFinished;
    static inline qb::StaticEvent<struct SetAnswerStateTag, bool> OnSetAnswerState;

    // Fills currentCategoryQuestionList with the questions of a category code, or else with the
    // questions whose category name contains "General".
    void ReadAllQuestionsOfCurrentCategoryScanned(int code);
    // A bus payload: a QuestionRecvFormat shows a question of its category; anything else is ignored.
    void ReceiveSelectedQuestionDetails(const RXPayload& data);
    void ShowQuestion(const QuestionRecvFormat& selector);

    // The question on screen, if any.
    bool IsQuestionShown() const { return questionShown_; }
    const Question* CurrentQuestion() const { return currentQuestion_ ? &*currentQuestion_ : nullptr; }
    bool AnswerGiven() const { return answerBtnPressed_; }
    // A tap on the answer at this position of the current question; none is the time-out.
    void SelectAnswer(std::optional<int> answerPosition);
    void QuestionTimeUp();

    // Called by the lobby's sign-up: rebuilds userDetailsRef's per-category rows, one per loaded
    // category, counts 0. (A small stand-in until the category rows are built here.)
    void SetCatgrySavingDataList();

protected:
    void onWake() override;
    void onStart() override;

private:
    qb::Routine timerRoutine();
    qb::Routine closeRoutine();
    void judged(bool correct);

    bool questionShown_ = false;
    bool answerBtnPressed_ = false;
    std::optional<Question> currentQuestion_;
};
