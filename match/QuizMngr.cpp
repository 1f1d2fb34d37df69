/*
 * Runs a quiz question from the selector message to the closed canvas. ShowQuestion picks a
 * question of the selected category, fills the buttons, starts the size and typing routines and
 * resets the timer; SelectAnswer then judges a tap or a time-out, and a closing routine clears the
 * stage and raises onQuestionStageFinished. After a tap the canvas stays open until the timer
 * calls QuestionTimeUp, which starts the close. The steps share shown_, a copy of the question on
 * screen, while answerBtnPressed lets one answer count and typingDone_ holds taps back until the
 * typing is over.
 */
#include "match/QuizMngr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>

#include "content/InternalAdsCtrl.h"
#include "content/QuizLoader.h"
#include "content/UpdateAPIManager.h"
#include "match/CheckUpdateVideo.h"
#include "match/GameMngr.h"
#include "match/MessageBus.h"
#include "match/QuestionTimer.h"
#include "match/SFXManager.h"
#include "platform/runtime/ProcessCache.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/Utf.h"

namespace {

constexpr const char* kLetters[] = {"A", "B", "C", "D"};

qb::Label* childLabel(const qb::SceneObject& o, std::string_view name) {
    auto* child = o.findChild(name);
    return child ? child->get<qb::Label>() : nullptr;
}

void setChildText(const qb::SceneObject& o, std::string_view name, const std::string& text) {
    if (auto* label = childLabel(o, name)) label->setText(text);
}

void showChild(const qb::SceneObject& o, std::string_view name, bool on) {
    if (auto* child = o.findChild(name)) child->setActive(on);
}

// Enabled and interactable are separate switches; without the third argument the interactable flag
// keeps its value.
void setButton(const qb::SceneObject& o, bool enabled, std::optional<bool> interactable = std::nullopt) {
    if (auto* b = o.get<qb::Button>()) {
        b->setEnabled(enabled);
        if (interactable) b->setInteractable(*interactable);
    }
}

void setPicture(const qb::SceneObject& o, const QuizMngr::SpritePtr& sprite) {
    if (auto* image = o.get<qb::Image>()) image->setSprite(sprite);
}

// The feedback mark: shown at half size, pulsing three times, then back to half size.
void pulseMark(qb::SceneObject& mark) {
    mark.transform().localScale = {0.5f, 0.5f, 0.5f};
    mark.setActive(true);
    qb::tween::scaleTo(mark, 0.7f, 0.5f).setLoops(3, qb::LoopType::Yoyo).onComplete([&mark] {
        qb::tween::scaleTo(mark, 0.5f, 0.5f);
    });
}

// Accepts a text only if the whole of it is one int: "07" gives 7, while "7a", " 7", "+7" and a
// number too large for int give nullopt. As nullopt equals no code, a question with such a text is
// not matched by its code.
std::optional<int> decimal(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    int value = 0;
    const char* b = text->data();
    const char* e = b + text->size();
    auto [end, ec] = std::from_chars(b, e, value);
    if (ec != std::errc() || end != e) return std::nullopt;
    return value;
}

// Whether path names a file inside folder (after resolving "." and ".." and links).
bool isInside(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(fs::path(folder), ec);
    if (ec || f.empty()) return false;
    // The paths are compared part by part, not as plain text. For the folder /a/b the file
    // /a/b/c.mp4 is inside, /a/bc/c.mp4 differs at bc, and /a/b itself fails because nothing is
    // left of it after the folder.
    auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return fi == f.end() && pi != p.end();
}

// A new order: every element sorted by a fresh random UUID.
template <class T>
void shuffleByUuid(std::vector<T>& list, qb::Random& random) {
    // Each element travels beside its key and the sort compares keys alone, so T needs to be
    // movable but needs no ordering. Both answers and button pointers are shuffled this way.
    std::vector<std::pair<std::string, T>> keyed;
    keyed.reserve(list.size());
    for (auto& e : list) keyed.emplace_back(random.uuid(), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [key, e] : keyed) list.push_back(std::move(e));
}

}  // namespace

QuizMngr* QuizMngr::Instance() { return qb::instanceOf<QuizMngr>(); }

void QuizMngr::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject); }

void QuizMngr::onStart() {
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        if (msg->msgID() == MSG_ID::SET_USER_STATS_ATSTART) SetUserStatsAtStart(msg->data());
        else if (msg->msgID() == MSG_ID::SEND_SELECTED_QUESTION_DETAILS) ReceiveSelectedQuestionDetails(msg->data());
    });
    // If there is no user record yet when this runs, it does nothing, and SetUserStatsAtStart
    // builds the rows once the record arrives.
    invoke("SetCatgrySavingDataList", 2, [this] { SetCatgrySavingDataList(); });
}

// ---------------------------------------------------------------------------------------------
// The player's rows and the progress slots

void QuizMngr::SetCatgrySavingDataList() {
    if (!userDetailsRef) return;
    if (!userDetailsRef->savingCatgryData) userDetailsRef->savingCatgryData = makeSharedList<SavedCategory>();
    auto& rows = *userDetailsRef->savingCatgryData;
    rows.clear();
    for (const auto& c : catListHolderRef.categoryList) {
        SavedCategory row;
        row.headerName = c.headerName;
        rows.push_back(row);
    }
}

void QuizMngr::UpdateUserCatgryData() {
    if (userDetailsRef) SetCatgrySavingDataList();
}

void QuizMngr::SetProgressCatgryImages() {
    if (auto* loader = QuizLoader::Instance()) SetProgressCatgryImages(loader->categoryTexture);
}

// Slot i stands for category i. Slots beyond the last category are hidden, the others start at a
// count of 0, and exactly six categories get larger icons and a spacing of their own.
void QuizMngr::SetProgressCatgryImages(const CategoryTextureHolder& pictures) {
    const auto n = pictures.catgryScanTextureList.size();
    for (std::size_t i = 0; i < catgryProgressImages.size(); ++i) {
        qb::SceneObject* slot = catgryProgressImages[i];
        if (!slot) continue;
        if (i >= n) {
            slot->setActive(false);
            continue;
        }
        auto* icon = slot->findChild("characterImg");
        if (icon)
            if (auto* image = icon->get<qb::Image>()) image->setSprite(pictures.catgryScanTextureList[i].catgryIconSprite.ref);
        setChildText(*slot, "questCounterTxt", "0");
        if (n == 6) {
            if (icon) icon->transform().localScale = {1.5f, 1.5f, 1.5f};
            if (slot->parent())
                if (auto* grid = slot->parent()->get<qb::GridLayout>()) grid->setSpacing({75, 0});
        }
        slot->setActive(true);
    }
}

void QuizMngr::UpdateProgressCatgryCount(int slot, int count) {
    // The caller passes a category code minus one, so code 0 arrives as slot -1; that and a slot
    // past the end are ignored.
    if (slot < 0 || static_cast<std::size_t>(slot) >= catgryProgressImages.size()) return;
    if (qb::SceneObject* o = catgryProgressImages[static_cast<std::size_t>(slot)]) setChildText(*o, "questCounterTxt", std::to_string(count));
}

void QuizMngr::SetUserStatsAtStart(const RXPayload& data) {
    auto user = data.as<User>();
    if (!user) return;
    userDetailsRef = user;
    SetCatgrySavingDataList();
    if (auto* sfx = SFXManager::Instance()) sfx->PlayBGSFX(SFXManager::SoundTrack::QuizBG);
}

// ---------------------------------------------------------------------------------------------
// Showing a question

void QuizMngr::ReadAllQuestionsOfCurrentCategoryScanned(int code) {
    currentCategoryQuestionList.clear();
    currentQuestionIndexes_.clear();
    auto* loader = QuizLoader::Instance();
    if (!loader) return;
    const auto& all = loader->quiz.questionList;
    auto take = [&](std::size_t i) {
        currentCategoryQuestionList.push_back(all[i]);
        currentQuestionIndexes_.push_back(static_cast<int>(i));
    };
    for (std::size_t i = 0; i < all.size(); ++i)
        if (decimal(all[i].catgryCode) == code) take(i);
    if (!currentCategoryQuestionList.empty()) return;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].categoryName && all[i].categoryName->find("General") != std::string::npos) take(i);
    if (!currentCategoryQuestionList.empty()) return;
    // No question of the code and no "General" category: any question keeps the round going.
    for (std::size_t i = 0; i < all.size(); ++i) take(i);
}

void QuizMngr::ReceiveSelectedQuestionDetails(const RXPayload& data) {
    auto selector = data.as<QuestionRecvFormat>();
    if (!selector) return;
    recvQuestDetails = selector;
    ShowQuestion(*selector);
}

void QuizMngr::ActivateQuizCanvas(bool on) {
    if (quizCanvas) quizCanvas->setActive(on);
}

int QuizMngr::offeredAnswers(const Question& q) const {
    // A question may have more answers than there are buttons: six answers on four buttons offer
    // the first four.
    return static_cast<int>(std::min(q.answers.size(), answerBtnList.size()));
}

// With four buttons, a question whose only correct answer is the fifth does not fit, since no tap
// could be right. ShowQuestion leaves such questions out of the draw.
bool QuizMngr::fitsOnButtons(const Question& q) const {
    const auto n = static_cast<std::size_t>(offeredAnswers(q));
    for (std::size_t i = 0; i < n; ++i)
        if (q.answers[i].isCorrect) return true;
    // A question without any correct answer is shown as it stands (every tap is wrong).
    return std::none_of(q.answers.begin(), q.answers.end(), [](const Answer& a) { return a.isCorrect; });
}

void QuizMngr::ShowQuestion(const QuestionRecvFormat& selector) {
    categoryTopicVisitedIndex = -1;
    if (!quizCanvas) return;
    // A new selector while a question is shown starts a new show at once.
    stopAllRoutines();
    // stopAllRoutines has ended a close that was still waiting, and the empty handle lets
    // startClose begin a new one for this question.
    close_ = {};
    catIDForCatHolderRef = selector.categoryID;
    categoryTopicVisitedIndex = selector.categoryCode;
    // The call is a toggle, so it is made only while the picture is enlarged, to bring it back to
    // scale 1.
    if (enlargeSprite) EnlargeQuestionImage();
    ReadAllQuestionsOfCurrentCategoryScanned(selector.categoryCode);
    ActivateQuizCanvas(true);

    std::vector<int> usable;
    for (std::size_t i = 0; i < currentCategoryQuestionList.size(); ++i) {
        if (fitsOnButtons(currentCategoryQuestionList[i])) usable.push_back(static_cast<int>(i));
        else
            app().log().error("question {} skipped: its correct answer lies beyond the {} answer buttons",
                              currentCategoryQuestionList[i].id, answerBtnList.size());
    }
    answerBtnPressed = false;
    answerBtnObjTemp = nullptr;
    typingDone_ = false;
    shown_.reset();
    if (usable.empty()) {
        // Nothing to ask: the round ends as an unanswered question, so the match goes on.
        app().log().error("no question to show for category code {}: the round counts as wrong", selector.categoryCode);
        randPickedQuestionNum = 0;
        if (timerRef) {
            timerRef->stopQuestionTimer = true;
            timerRef->StopQuestionTimerNow();
        }
        // Takes the path of a time-out: a null button passes the typing check, the canvas is
        // already active and answerBtnPressed was cleared above, so the call gets through to
        // startClose. With shown_ empty no statistics entry is added, but the wrong answer still
        // goes into the totals. The timer is halted first so that it does not report a time-up as
        // well.
        SelectAnswer(nullptr);
        return;
    }
    // usable holds places in currentCategoryQuestionList, and range leaves out its upper bound.
    // With usable 0, 2, 5 the draw is 0, 1 or 2 and picks the question at place 0, 2 or 5.
    randPickedQuestionNum = usable[static_cast<std::size_t>(app().random().range(0, static_cast<int>(usable.size())))];
    // A copy, so judging does not depend on the question lists staying unchanged until the answer
    // comes.
    shown_ = currentCategoryQuestionList[static_cast<std::size_t>(randPickedQuestionNum)];
    const Question& q = *shown_;

    auto* rows = userDetailsRef ? userDetailsRef->savingCatgryData.get() : nullptr;
    const int rowCount = rows ? static_cast<int>(rows->size()) : 0;
    // An index without a row falls back to row 0, and the scoring later uses this changed index.
    // categoryTopicVisitedIndex keeps the selector's code.
    if (catIDForCatHolderRef < 0 || catIDForCatHolderRef >= rowCount) catIDForCatHolderRef = 0;
    if (rowCount > 0) ++(*rows)[static_cast<std::size_t>(catIDForCatHolderRef)].catgryScannedTimes;

    if (questTxtBox) questTxtBox->setText(q.question.value_or(""));
    CheckQuestionImageVideo(q);

    const int n = offeredAnswers(q);
    for (std::size_t b = 0; b < answerBtnList.size(); ++b) {
        qb::SceneObject* btn = answerBtnList[b];
        if (!btn) continue;
        if (static_cast<int>(b) < n) {
            setButton(*btn, true, true);
            btn->setActive(true);
            setChildText(*btn, "AnswerText", q.answers[b].answer.value_or(""));
        } else {
            setChildText(*btn, "AnswerText", "");
            btn->setActive(false);
        }
    }
    // The order matters: this puts the full texts on the labels and the size pass starts on them,
    // before the typing routine empties the labels at the end of the frame.
    AssignAnswersAtOnce(q);
    CheckAnswerTextSize();
    typing_ = startRoutine(ShowAnswersWithDelay(q));
    if (timerRef) timerRef->Reset_Start_QuestionTimer();
}

// Tries four sources in turn: a video inside the store's folder, the question's own sprite, the
// category's icon and the default sprite. A video that is refused is logged and then treated as if
// none were named, so the question still gets a picture. The viewer is hidden whenever a picture
// is used, because an earlier question may have left it on.
void QuizMngr::CheckQuestionImageVideo(const Question& q) {
    bool video = false;
    if (q.videoPath && !q.videoPath->empty() && app().service<qb::Files>().fileExists(*q.videoPath)) {
        auto* store = UpdateAPIManager::Instance();
        // Only the store's own question videos are opened; a path from a file could point anywhere.
        if (store && !store->questionVideosPath.empty() && isInside(*q.videoPath, store->questionVideosPath)) {
            video = true;
        } else {
            app().log().error("question {} video not opened: {} is outside the question-video folder", q.id, *q.videoPath);
        }
    }
    if (video) {
        if (_quizMediaPlayer) _quizMediaPlayer->PlayQuizVideo(*q.videoPath);
        if (quizVideoViewer) quizVideoViewer->setActive(true);
        return;
    }
    if (quizVideoViewer) quizVideoViewer->setActive(false);
    if (!questionImage) return;
    if (q.quest_sprite) {
        questionImage->setSprite(q.quest_sprite.ref);
        return;
    }
    // No picture (none named, or its file is missing): the category's icon.
    SpritePtr icon;
    // Category codes count from 1, so code 3 reads categoryList[2]. Code 0 or a code past the list
    // gives no icon.
    const int at = categoryTopicVisitedIndex - 1;
    if (at >= 0 && static_cast<std::size_t>(at) < catListHolderRef.categoryList.size())
        icon = catListHolderRef.categoryList[static_cast<std::size_t>(at)].catgryScanTextureDetails.catgryIconSprite.ref;
    questionImage->setSprite(icon ? icon : defaultQuestionSprite);
}

// ---------------------------------------------------------------------------------------------
// The answers

void QuizMngr::AssignAnswersAtOnce(const Question& q) {
    const int n = offeredAnswers(q);
    totalAnswerLength = 0;
    for (int i = 0; i < n; ++i) totalAnswerLength += static_cast<float>(qb::utf::utf16Length(q.answers[static_cast<std::size_t>(i)].answer.value_or("")));
    // Empty answers type at once.
    ansTypeSpeed = totalAnswerLength > 0 ? static_cast<float>(n) / totalAnswerLength : 0;
    myAnswers.assign(q.answers.begin(), q.answers.begin() + n);
    shuffleByUuid(myAnswers, app().random());
    if (!answerButtonHolder) return;
    const auto& children = answerButtonHolder->children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* child = children[i];
        if (static_cast<int>(i) < n) {
            setButton(*child, true, true);
            setChildText(*child, "AnswerText", q.answers[i].answer.value_or(""));
        } else {
            setChildText(*child, "AnswerText", "");
            child->setActive(false);
        }
    }
}

// Lets the full texts stand until the end of the frame, then shuts the buttons and blanks the
// labels for typing. The question is passed by value because the routine goes on after
// ShowQuestion has returned, and the caller's q refers to shown_, which a close resets.
qb::Routine QuizMngr::ShowAnswersWithDelay(Question q) {
    co_await qb::endOfFrame();
    EnableDisableAnswerBtns(false);
    for (qb::SceneObject* btn : answerBtnList)
        if (btn) setChildText(*btn, "AnswerText", "");
    co_await AssignAnswersTyping(std::move(q));
}

qb::Routine QuizMngr::AssignAnswersTyping(Question q) {
    const int n = offeredAnswers(q);
    totalAnswerLength = 0;
    for (int i = 0; i < n; ++i) totalAnswerLength += static_cast<float>(qb::utf::utf16Length(q.answers[static_cast<std::size_t>(i)].answer.value_or("")));
    // Seconds per character: four answers with 40 UTF-16 units between them give 4 / 40 = 0.1, so
    // the typing takes roughly a second per answer whatever the length. Texts that are all empty
    // would otherwise divide by zero.
    ansTypeSpeed = totalAnswerLength > 0 ? static_cast<float>(n) / totalAnswerLength : 0;
    myAnswers.assign(q.answers.begin(), q.answers.begin() + n);
    shuffleByUuid(myAnswers, app().random());
    if (answerButtonHolder) {
        // A copy, because the loop below is suspended between characters and must not depend on
        // the holder's child list staying the same.
        const std::vector<qb::SceneObject*> children = answerButtonHolder->children();
        // ShowQuestion switched buttons on in the order of answerBtnList, which can differ from
        // the holder's order of children. The answers are typed into the first n children, so
        // those are switched on here.
        for (int i = 0; i < n && static_cast<std::size_t>(i) < children.size(); ++i) children[static_cast<std::size_t>(i)]->setActive(true);
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto* child = children[i];
            if (static_cast<int>(i) < n) {
                shuffleByUuid(answerBtnList, app().random());
                co_await TyperText(childLabel(*child, "AnswerText"), myAnswers[i].answer.value_or(""), ansTypeSpeed);
            } else {
                setChildText(*child, "AnswerText", "");
                child->setActive(false);
            }
        }
    }
    typingDone_ = true;
    // The time may have run out, or the player may have answered, while the answers typed.
    if (!answerBtnPressed) EnableDisableAnswerBtns(true);
}

qb::Routine QuizMngr::TyperText(qb::Label* label, std::string text, float delay) {
    if (!label) co_return;
    label->setText("");
    if (text.empty()) co_return;
    // The float speed carries noise below a microsecond (0.1f is 0.1000000015 s), which would
    // stretch every wait by a whole frame.
    const double wait = std::round(static_cast<double>(delay) * 1e6) / 1e6;
    const std::u32string chars = qb::utf::toUtf32(text);
    std::string typed;
    // Whole code points are added, so the label does not show a character cut in half. The last
    // one waits a frame instead of the delay: "Rome" at 0.1 s takes three waits, 0.3 s in all, and
    // one frame.
    for (std::size_t i = 0; i < chars.size(); ++i) {
        qb::utf::append(typed, chars[i]);
        label->setText(typed);
        if (i + 1 < chars.size()) co_await qb::waitSeconds(wait);
        else co_await qb::nextFrame();
    }
}

void QuizMngr::EnableDisableAnswerBtns(bool on) {
    for (qb::SceneObject* btn : answerBtnList)
        if (btn) setButton(*btn, on);
}

// Puts the active buttons into a random order under their parent. Letters follow the place and not
// the answer, so the first active button reads A whichever it is. kLetters ends at D, and later
// places get no letter.
void QuizMngr::ShuffleRandomAnswerButtons() {
    shuffleByUuid(answerBtnList, app().random());
    activeAnswerBtns.clear();
    for (qb::SceneObject* btn : answerBtnList)
        if (btn && btn->activeSelf()) activeAnswerBtns.push_back(btn);
    for (std::size_t i = 0; i < activeAnswerBtns.size(); ++i) {
        activeAnswerBtns[i]->setSiblingIndex(static_cast<int>(i));
        setChildText(*activeAnswerBtns[i], "ImgCircleText", i < 4 ? kLetters[i] : "");
    }
}

// Brings the buttons named "0" to "3" back to places 0 to 3 with the letters A to D. A button with
// another name is switched on but neither moved nor lettered.
void QuizMngr::ResetShuffledAnswerBtns() {
    for (qb::SceneObject* btn : answerBtnList)
        if (btn) btn->setActive(true);
    // By name, so that each move leaves the ones placed before it where they are.
    for (int at = 0; at < 4; ++at)
        for (qb::SceneObject* btn : answerBtnList)
            if (btn && btn->name() == std::to_string(at)) {
                btn->setSiblingIndex(at);
                setChildText(*btn, "ImgCircleText", kLetters[at]);
            }
}

namespace {

// Appends the raw bytes of the values in argument order. Such a key has meaning only within the
// running process, which is as long as bestFitSizes lasts.
template <class... T> void putBytes(std::string& key, const T&... v) {
    (key.append(reinterpret_cast<const char*>(&v), sizeof v), ...);
}

// Every App of a simulation measures the same answers with the same font files, and a best-fit
// measurement lays the text out at many sizes: the size found is kept for the process. Only
// the App's default font is shared this way; it is named by its folder, its name and the size
// and date of its regular file (a font file replaced while the process runs is a new key; a
// fallback or bold file replaced alone is not noticed).
qb::ProcessCache<int>& bestFitSizes() {
    static qb::ProcessCache<int> sizes(1u << 20);
    return sizes;
}

// The font in s must not be null, which BestFitSize checks before the call. Zero bytes end the
// folder and the font name, the numbers have a fixed width, and the text, whose length is free,
// comes last, so neighbouring parts cannot run into one another.
std::string bestFitKey(const std::string& folder, const std::string& text, const qb::TextSettings& s) {
    std::string key = folder;
    key += '\0';
    key += s.font->name();
    key += '\0';
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::path(folder) / (s.font->name() + "-Regular.ttf");
    // If the size or the date cannot be read, 0 goes into the key in its place and the measuring
    // still goes ahead.
    const auto bytes = fs::file_size(file, ec);
    putBytes(key, ec ? std::uintmax_t{0} : bytes);
    const auto written = fs::last_write_time(file, ec);
    putBytes(key, ec ? std::int64_t{0} : static_cast<std::int64_t>(written.time_since_epoch().count()));
    putBytes(key, s.fontSize, static_cast<int>(s.fontStyle), s.lineSpacing, s.richText, s.color.r, s.color.g, s.color.b,
             s.color.a, static_cast<int>(s.alignment), static_cast<int>(s.horizontalOverflow),
             static_cast<int>(s.verticalOverflow), s.bestFit, s.minSize, s.maxSize, s.extents.x, s.extents.y, s.pivot.x,
             s.pivot.y, s.scaleFactor);
    key += text;
    return key;
}

}  // namespace

std::optional<int> QuizMngr::BestFitSize(const qb::Label& label, qb::Vec2 extents) {
    qb::TextSettings settings = label.generationSettings(extents);
    // Fixed at 1 so that the size found does not depend on the label's own scale factor.
    settings.scaleFactor = 1;
    auto measure = [&]() -> std::optional<int> {
        qb::TextGenerator generator;
        if (!generator.populate(label.text(), settings)) return std::nullopt;
        return generator.fontSizeUsed();
    };
    auto& fonts = label.app().service<qb::FontLibrary>();
    // The key describes the default font only. A label with a font of its own, or settings with
    // another font or none, is measured directly and the result is not kept.
    if (label.font() || !settings.font || settings.font != fonts.defaultFont()) return measure();
    const std::string key = bestFitKey(fonts.fontFolder(), label.text(), settings);
    const auto kept = bestFitSizes().findOrMake(key, [&] {
        const auto size = measure();
        return std::pair{size ? std::make_shared<const int>(*size) : nullptr, sizeof(int)};
    });
    return kept ? std::optional<int>(*kept) : std::nullopt;
}

void QuizMngr::CheckAnswerTextSize() { sizePass_ = startRoutine(_CheckAnswerTextSize()); }

// Gives all answer labels one size, the smallest that best fit finds among them: 40, 32 and 36 set
// each label to 32. It waits until the first label reports a size, turns best fit on, measures at
// the end of the frame and fixes the size a wait later. If a label cannot be measured, the routine
// ends there and no common size is set.
qb::Routine QuizMngr::_CheckAnswerTextSize() {
    answersBtnsTextsList.clear();
    for (qb::SceneObject* btn : answerBtnList)
        if (btn)
            if (auto* label = childLabel(*btn, "AnswerText")) answersBtnsTextsList.push_back(label);
    const std::vector<qb::Label*> labels(answersBtnsTextsList.begin(), answersBtnsTextsList.end());
    if (labels.empty()) co_return;
    auto ready = [first = labels.front()] { return first->fontSizeUsed() >= 1; };
    if (!ready()) co_await qb::waitUntil(ready);
    for (auto* label : labels) label->setBestFit(true);
    co_await qb::endOfFrame();
    int smallest = 0;
    bool any = false;
    for (auto* label : labels) {
        auto* rt = qb::RectTransform::of(label->object());
        const auto size = BestFitSize(*label, rt ? rt->size() : qb::Vec2{});
        if (!size) co_return;
        smallest = any ? std::min(smallest, *size) : *size;
        any = true;
    }
    co_await qb::endOfFrame();
    for (auto* label : labels) {
        label->setBestFit(false);
        label->setFontSize(smallest);
    }
}

// ---------------------------------------------------------------------------------------------
// Judging

bool QuizMngr::isCorrectText(const Question& q, const std::string& text) const {
    // Correctness goes by the text on the button, so the shuffled order need not be traced back.
    // Two answers with the same text both count as right if one of them is, and an answer without
    // text equals an empty label.
    return std::any_of(q.answers.begin(), q.answers.end(),
                       [&](const Answer& a) { return a.isCorrect && a.answer.value_or("") == text; });
}

void QuizMngr::markButton(qb::SceneObject& button, bool correct) {
    setPicture(button, correct ? correctAnswerHighlightedSprite : wrongAnswerHighlightedSprite);
    setChildText(button, "ImgCircleText", "");
    if (auto* mark = button.findChild(correct ? "smallTickImg" : "smallCrossImg")) pulseMark(*mark);
}

void QuizMngr::judged(bool correct) {
    // The event's listeners, such as the streak counter, are told before GameMngr, which in turn
    // gets the answer state before the cell is handled.
    OnSetAnswerState.raise(correct);
    if (auto* game = GameMngr::Instance()) {
        game->OnSetAnswerState(correct);
        game->SetCellAsCollected(correct);
    }
}

// Takes a tap, or null when the time is up. Both score the question, but only the null case starts
// the close: after a tap the marked buttons stay in view until the timer runs out and
// QuestionTimeUp closes the stage.
void QuizMngr::SelectAnswer(qb::SceneObject* button) {
    // One answer per question: a second tap, or a time-out after a tap, changes nothing.
    if (answerBtnPressed || !IsQuestionShown()) return;
    // The buttons open when the answers are typed, not in the show's frame before the typing
    // closes them.
    if (button && !typingDone_) return;
    // Set before the events and calls below, so that a further call made in response to them is
    // turned away by the first check.
    answerBtnPressed = true;
    answerBtnObjTemp = button;
    if (button && shown_) {
        EnableDisableAnswerBtns(false);
        isAllProcessDone = false;
        auto* label = childLabel(*button, "AnswerText");
        ansResultStatus = label && isCorrectText(*shown_, label->text());
        auto* sfx = SFXManager::Instance();
        if (ansResultStatus) {
            if (sfx) sfx->PlayOneShotSound(SFXManager::SoundTrack::CorrectAns, false);
            qb::tween::punchScale(*button, {0.1f, 0.1f, 0.1f}, 0.5f, 0, 0.25f);
            markButton(*button, true);
        } else {
            if (sfx) sfx->PlayOneShotSound(SFXManager::SoundTrack::WrongAns, false);
            qb::tween::shakePosition(*button, 0.5f, 10, 10, 0, true, false);
            markButton(*button, false);
            ShowCorrectAnswer();
        }
        judged(ansResultStatus);
        SetScoreAndSendToClientNetwork(ansResultStatus);
        return;
    }
    EnableDisableAnswerBtns(false);
    ShowCorrectAnswer();
    ansResultStatus = false;
    SetScoreAndSendToClientNetwork(false);
    judged(false);
    startClose();
}

void QuizMngr::ShowCorrectAnswer() {
    if (!shown_) return;
    // Goes through all buttons without stopping at the first match, so a question with several
    // correct answers gets each of them marked.
    for (qb::SceneObject* btn : answerBtnList) {
        if (!btn) continue;
        auto* label = childLabel(*btn, "AnswerText");
        if (!label || !isCorrectText(*shown_, label->text())) continue;
        if (auto* tick = btn->findChild("smallTickImg")) pulseMark(*tick);
        setPicture(*btn, correctAnswerHighlightedSprite);
        setChildText(*btn, "ImgCircleText", "");
    }
}

// The flag and the zero keep QuestionTimer's onFrame from starting another step, which stopping
// the routine alone would not do. An unanswered question is then judged as wrong, while an
// answered one has been scored already and only needs its close.
void QuizMngr::QuestionTimeUp() {
    if (timerRef) {
        timerRef->stopQuestionTimer = true;
        timerRef->StopQuestionTimerNow();
        timerRef->questionTimeLeft = 0;
    }
    if (!answerBtnPressed) SelectAnswer(nullptr);
    else startClose();
}

// Writes the outcome into the user's statistics, the totals, the category and the category's row.
// Category and row are each checked on their own, so the totals grow even when the index has
// neither. Without a user record nothing is counted.
void QuizMngr::SetScoreAndSendToClientNetwork(bool correct) {
    if (!userDetailsRef) return;
    // A question still open when the match ended here (the master's game over came while this
    // player, behind by its latency, was answering) no longer counts: the master's report has
    // already been built from the progress sent so far, and no progress is sent after it.
    if (auto* game = GameMngr::Instance(); game && game->IsGameOver()) {
        app().log().info("an answer after the end of the match is not counted");
        return;
    }
    auto& user = *userDetailsRef;
    if (shown_) {
        const Question& q = *shown_;
        // -1 means that the question has no known place in the loader's list. Otherwise
        // randPickedQuestionNum leads there through currentQuestionIndexes_: pick 1 with the
        // places 4, 9 gives 9, and the question found at 9 must still equal the one shown.
        int questIndex = -1;
        if (randPickedQuestionNum >= 0 && static_cast<std::size_t>(randPickedQuestionNum) < currentQuestionIndexes_.size()) {
            const int at = currentQuestionIndexes_[static_cast<std::size_t>(randPickedQuestionNum)];
            auto* loader = QuizLoader::Instance();
            // The loader's list may have been replaced by a reload since the show.
            if (loader && at >= 0 && static_cast<std::size_t>(at) < loader->quiz.questionList.size() &&
                loader->quiz.questionList[static_cast<std::size_t>(at)] == q)
                questIndex = at;
        }
        if (!user.statsQuestAnsList) user.statsQuestAnsList = makeSharedList<StatisticsAnswer>();
        user.statsQuestAnsList->emplace_back(questIndex, q.categoryID, q.id, q.categoryID, q.categoryName, correct);
    }
    const auto index = static_cast<std::size_t>(catIDForCatHolderRef);
    const bool inCategories = catIDForCatHolderRef >= 0 && index < catListHolderRef.categoryList.size();
    const bool inRows = catIDForCatHolderRef >= 0 && user.savingCatgryData && index < user.savingCatgryData->size();
    Category* category = inCategories ? &catListHolderRef.categoryList[index] : nullptr;
    SavedCategory* row = inRows ? &(*user.savingCatgryData)[index] : nullptr;
    if (category) {
        ++category->visitedCount;
        ++category->categoryScannedCount;
    }
    if (correct) {
        if (category) {
            category->scanResult = true;
            ++category->noOfCorrectAnswers;
        }
        if (row) {
            ++row->categoryCorrectAnsCount;
            // The row is found by category index but the slot by code, which counts from 1: code 3
            // updates slot 2.
            UpdateProgressCatgryCount(categoryTopicVisitedIndex - 1, row->categoryCorrectAnsCount);
        }
        ++user.totalCorrectAnswers;
        if (category) category->ansVal = 1;
    } else {
        if (category) {
            category->scanResult = false;
            category->ansVal = 2;
        }
        ++user.totalWrongAnswers;
        if (row) ++row->categoryWrongAnsCount;
    }
    ++user.totalAttemptedQuestions;
}

// ---------------------------------------------------------------------------------------------
// The close

void QuizMngr::startClose() {
    // A second request while a close is waiting is dropped, so one question does not finish the
    // stage twice.
    if (close_ && isRoutineRunning(close_)) return;
    close_ = startRoutine(ResetButtons_CloseQuizCanvasQuestion());
}

qb::Routine QuizMngr::ResetButtons_CloseQuizCanvasQuestion() {
    co_await qb::waitSeconds(_delay);
    // Counts closed questions down to the next ad. Starting from 5, the fifth close reaches 0 and
    // may show one. While no ad is ready the count goes on to -1, -2 and so on, and the first
    // close with a ready ad tries it. The count returns to 5 even if ShowAd returns false.
    countToNextAdsShow -= 1;
    auto* ads = InternalAdsCtrl::Instance();
    if (countToNextAdsShow <= 0 && ads && ads->isAdsReady) {
        if (ads->ShowAd()) {
            co_await qb::waitUntil([] {
                // Looked up again at each check, because the controller may be gone before the ad
                // ends; a missing one also ends the wait.
                auto* a = InternalAdsCtrl::Instance();
                return !a || !a->IsAdActive();
            });
        }
        countToNextAdsShow = 5;
    }
    CloseAllQuizProcesses();
}

void QuizMngr::CloseAllQuizProcesses() {
    // Typing still under way (a time shorter than the typing) would refill and open the buttons.
    stopRoutine(typing_);
    stopRoutine(sizePass_);
    isAllProcessDone = true;
    // With the canvas off, SelectAnswer turns every call away, and this still holds after
    // answerBtnPressed is cleared below.
    ActivateQuizCanvas(false);
    for (std::size_t i = 0; i < answerBtnList.size(); ++i) {
        qb::SceneObject* btn = answerBtnList[i];
        if (!btn) continue;
        btn->setActive(true);
        setButton(*btn, false, true);
        if (i < answerbtnNormalSprite.size()) setPicture(*btn, answerbtnNormalSprite[i]);
        showChild(*btn, "smallTickImg", false);
        showChild(*btn, "smallCrossImg", false);
        setChildText(*btn, "AnswerText", "");
    }
    ansResultStatus = false;
    answerBtnPressed = false;
    ResetShuffledAnswerBtns();
    answerBtnObjTemp = nullptr;
    shown_.reset();
    // The close is at its last step, so the handle is given up before the handlers run, and
    // startClose is free for the next question.
    close_ = {};
    // Raised after the stage has been cleared, so that a handler which shows the next question at
    // once does not get its state wiped by the lines above. The count goes up last, so the
    // handlers still read it without this question.
    onQuestionStageFinished.raise();
    ++numOfAskedQuestions;
}

// ---------------------------------------------------------------------------------------------
// Scene entries and views

void QuizMngr::EnlargeQuestionImage() {
    // The flag flips even when there is no picture to scale.
    enlargeSprite = !enlargeSprite;
    if (!questionImage) return;
    const float s = enlargeSprite ? 2.0f : 1.0f;
    questionImage->object().transform().localScale = {s, s, s};
}

void QuizMngr::ShowDummyRandomQuestion() {
    ActivateQuizCanvas(true);
    QuestionRecvFormat selector;
    // dummyCategoryId counts from 1 like a code, while categoryID is an index from 0: 3 becomes
    // categoryID 2 and categoryCode 3.
    selector.categoryID = dummyCategoryId - 1;
    selector.categoryCode = dummyCategoryId;
    ShowQuestion(selector);
}

// Goes by the canvas alone, so it is true even when no question could be picked, which lets
// ShowQuestion score that case through SelectAnswer.
bool QuizMngr::IsQuestionShown() const { return quizCanvas && quizCanvas->activeSelf(); }

// The pointer leads into shown_, so it holds only until the next show or close.
const Question* QuizMngr::CurrentQuestion() const { return IsQuestionShown() && shown_ ? &*shown_ : nullptr; }

// Mirrors the checks SelectAnswer makes before it accepts a tap, and also asks for a question on
// hand.
bool QuizMngr::AnswerButtonsOpen() const { return IsQuestionShown() && shown_ && typingDone_ && !answerBtnPressed; }

qb::Label* QuizMngr::AnswerLabel(const qb::SceneObject& button) { return childLabel(button, "AnswerText"); }
