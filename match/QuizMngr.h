#pragma once
// The question stage of every client: for each round's category it picks its own question,
// shows it with its video, picture or category icon, types the answers onto the answer buttons,
// judges a tap by the answers' texts, plays the feedback, collects the ticket cell through the
// match loop, counts the answer in the player's record, and closes 2 s after the question timer
// ran out (with an ad every fifth question when one is ready). It also owns the local player's
// record and the category list that the question loader fills.
//
// Errors: nothing here throws. A category without questions falls back to the "General" ones,
// then to any question; with none at all the round ends as a wrong answer. A question whose
// correct answer would not fit on the buttons is skipped (logged). Missing scene objects are
// passed over.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/CategoryListHolder.h"
#include "content/CategoryTextureHolder.h"
#include "content/Question.h"
#include "content/User.h"
#include "match/QuestionRecvFormat.h"
#include "match/RXMsg.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"

class CheckUpdateVideo;
class QuestionTimer;

namespace qb {
class Image;
class Label;
class SceneObject;
class Sprite;
}  // namespace qb

class QuizMngr : public qb::Component {
public:
    using SpritePtr = std::shared_ptr<qb::Sprite>;

    static QuizMngr* Instance();

    // Scene references.
    qb::Ref<qb::SceneObject> quizCanvas;            // the question screen
    std::vector<qb::Ref<qb::SceneObject>> answerBtnList;      // the answer buttons; reordered while typing
    std::vector<qb::Ref<qb::SceneObject>> activeAnswerBtns;
    qb::Ref<QuestionTimer> timerRef;

    std::shared_ptr<User> userDetailsRef = std::make_shared<User>();  // the local player's record
    int randPickedQuestionNum = 0;      // position of the question in currentCategoryQuestionList
    int categoryTopicVisitedIndex = -1;  // the round's category code; -1 outside a show
    CategoryListHolder catListHolderRef;
    std::shared_ptr<QuestionRecvFormat> recvQuestDetails = std::make_shared<QuestionRecvFormat>();
    std::vector<Question> currentCategoryQuestionList;

    std::vector<qb::Ref<qb::SceneObject>> catgryProgressImages;  // scene: slots with "characterImg" and "questCounterTxt"
    qb::Ref<qb::Label> questTxtBox;
    SpritePtr answerbtnHighlightedSprite;
    SpritePtr correctAnswerHighlightedSprite;
    SpritePtr wrongAnswerHighlightedSprite;
    SpritePtr defaultQuestionSprite;
    std::vector<SpritePtr> answerbtnNormalSprite;  // one per position in answerBtnList
    qb::Ref<qb::Image> questionImage;
    qb::Ref<qb::SceneObject> quizVideoViewer;
    qb::Ref<CheckUpdateVideo> _quizMediaPlayer;

    bool answerBtnPressed = false;  // an answer was given (tap or time-out) in this question
    bool isAllProcessDone = true;   // false from a tap to the close
    std::optional<qb::LocalDateTime> gameStartTime;
    std::optional<qb::LocalDateTime> gameEndTime;
    std::vector<int> shuffledID;  // the category indexes 0 to n-1

    qb::EventList<> onQuestionStageFinished;
    static inline qb::StaticEvent<struct SetAnswerStateTag, bool> OnSetAnswerState;

    int numOfAskedQuestions = 0;  // closed question stages
    int catIDForCatHolderRef = 0;
    qb::Ref<qb::SceneObject> answerButtonHolder;  // scene: its children are the buttons, in display order
    float totalAnswerLength = 0;                    // UTF-16 units of the current answers
    float ansTypeSpeed = 0;                         // seconds per typed character
    std::vector<Answer> myAnswers;                  // the answers in typing order
    bool ansResultStatus = false;
    qb::Ref<qb::SceneObject> answerBtnObjTemp;  // the tapped button
    float _delay = 2;
    float countToNextAdsShow = 5;
    bool enlargeSprite = false;
    int dummyCategoryId = 1;
    std::vector<qb::Ref<qb::Label>> answersBtnsTextsList;

    void SetCatgrySavingDataList();
    void UpdateUserCatgryData();
    // The progress slots from the category pictures of the loader (or of the holder given).
    void SetProgressCatgryImages();
    void SetProgressCatgryImages(const CategoryTextureHolder& pictures);
    void UpdateProgressCatgryCount(int slot, int count);
    void SetUserStatsAtStart(const RXPayload& data);
    void ReceiveSelectedQuestionDetails(const RXPayload& data);
    void ShowQuestion(const QuestionRecvFormat& selector);
    // Fills currentCategoryQuestionList with the questions of a category code, else with those
    // whose category name contains "General", else with every question.
    void ReadAllQuestionsOfCurrentCategoryScanned(int code);
    void ActivateQuizCanvas(bool on);
    // A tap on an answer button; none is the time-out.
    void SelectAnswer(qb::SceneObject* button);
    void QuestionTimeUp();
    void EnlargeQuestionImage();
    void ShowDummyRandomQuestion();
    qb::Routine TyperText(qb::Label* label, std::string text, float delay);
    void ShuffleRandomAnswerButtons();
    void ResetShuffledAnswerBtns();
    void SetScoreAndSendToClientNetwork(bool correct);
    void CheckAnswerTextSize();
    void ShowCorrectAnswer();

    // The question on screen, for the screen and the players.
    bool IsQuestionShown() const;
    const Question* CurrentQuestion() const;
    bool AnswerGiven() const { return answerBtnPressed; }
    // The buttons take taps (the typing has ended and no answer was given).
    bool AnswerButtonsOpen() const;
    static qb::Label* AnswerLabel(const qb::SceneObject& button);

    // The size best fit gives the label's text in extents (UI units, at scale 1); nothing when
    // the text cannot be laid out.
    static std::optional<int> BestFitSize(const qb::Label& label, qb::Vec2 extents);

protected:
    void onWake() override;
    void onStart() override;

private:
    int offeredAnswers(const Question& q) const;
    bool fitsOnButtons(const Question& q) const;
    void CheckQuestionImageVideo(const Question& q);
    void AssignAnswersAtOnce(const Question& q);
    qb::Routine AssignAnswersTyping(Question q);
    qb::Routine ShowAnswersWithDelay(Question q);
    qb::Routine _CheckAnswerTextSize();
    void EnableDisableAnswerBtns(bool on);
    void markButton(qb::SceneObject& button, bool correct);
    void judged(bool correct);
    void startClose();
    qb::Routine ResetButtons_CloseQuizCanvasQuestion();
    void CloseAllQuizProcesses();
    bool isCorrectText(const Question& q, const std::string& text) const;

    std::optional<Question> shown_;           // the question on screen
    std::vector<int> currentQuestionIndexes_;  // positions in the loader's list, beside currentCategoryQuestionList
    qb::RoutineHandle close_;
    qb::RoutineHandle typing_;
    qb::RoutineHandle sizePass_;
    bool typingDone_ = false;
};
