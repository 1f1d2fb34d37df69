/*
 * Keeps a ticket cell's state, label and colours in step with draws and taps. A
 * NEW_RAN_NUM_GENERATED message resets the cell and locks its button, GameUIMngr later unlocks the
 * one that matches, and PressNum raises the shared event GameUIMngr listens to. Parts of the cell
 * are looked up on first use and may be null.
 */
#include "match/NumBtn.h"

#include "match/GameMngr.h"
#include "match/MessageBus.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

void NumBtn::onStart() {
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        if (msg->msgID() == MSG_ID::NEW_RAN_NUM_GENERATED) ResetBtn();
    });
    MyButton();
    MyNumText();
    selectionCircleT_ = object().findChild("SelectionCircle");
    if (selectionCircleT_) selectionCircleT_->setActive(false);
}

qb::Button* NumBtn::MyButton() {
    if (!mButton_) mButton_ = get<qb::Button>();
    return mButton_;
}

qb::Label* NumBtn::MyNumText() {
    if (!myNumText_)
        if (auto* t = object().findChild("Text")) myNumText_ = t->get<qb::Label>();
    return myNumText_;
}

std::string NumBtn::LabelText() {
    auto* label = MyNumText();
    return label ? label->text() : std::string();
}

namespace {
struct CellLabels {
    std::uint64_t version = 0;
};
}  // namespace

void NumBtn::SetLabelText(std::string text) {
    // Counted even when the text is the same or the label is missing, so a change of version need
    // not mean new text.
    ++app().service<CellLabels>().version;
    if (auto* label = MyNumText()) label->setText(std::move(text));
}

std::uint64_t NumBtn::LabelsVersion(qb::App& app) { return app.service<CellLabels>().version; }

bool NumBtn::Interactable() {
    auto* b = MyButton();
    return b && b->interactable();
}

void NumBtn::SetButtonNumAndColumnID(int num, int column) {
    buttonNum = num;
    columnID = column;
    SetLabelText(num == -1 ? std::string() : std::to_string(num));
}

void NumBtn::PressNum() {
    auto* game = GameMngr::Instance();
    // isPressed swallows repeated taps until ResetBtn clears it at the next draw.
    if (isPressed || isSelected || !game || !game->allowSelectNumberOnTicket) return;
    isPressed = true;
    ResetBtnColor(toColor);
    onNumberButtonPressed.in(app()).raise(LabelText());
}

void NumBtn::ResetBtn() {
    isPressed = false;
    ResetBtnColor(ResetColor());
    if (auto* b = MyButton()) b->setInteractable(false);
}

void NumBtn::SetAsCollected(bool isCollected) {
    isPressed = isCollected;
    if (auto* b = MyButton()) b->setInteractable(!isCollected);
    ResetBtnColor(ResetColor());
    if (!isCollected) return;
    // This can be called before onStart has looked up the ring.
    if (!selectionCircleT_) selectionCircleT_ = object().findChild("SelectionCircle");
    if (selectionCircleT_) selectionCircleT_->setActive(true);
    if (auto* label = MyNumText()) label->setColor(selectedTextColor);
}

void NumBtn::ResetBtnColor(qb::Color c) {
    if (auto* b = MyButton()) {
        qb::ColorBlock colors = b->colors();
        colors.normal = c;
        // The selected colour is set too, or a button still selected after a tap would show its
        // old colour.
        colors.selected = c;
        b->setColors(colors);
    }
    if (!image_) image_ = get<qb::Image>();
    if (image_) image_->setColor(c);
}

bool NumBtn::SelectionCircleShown() const { return selectionCircleT_ && selectionCircleT_->activeSelf(); }
