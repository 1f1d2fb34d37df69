/*
 * Runs the registration form from the first key press to the hand-over of the player's record.
 * Each fixed step reads the fields again and sets the submit button from the result, so no field
 * needs a change handler. A submit builds the record, closes the screens and publishes the record
 * on the message bus. Bus messages can also drive the screens: a successful registration shows the
 * waiting view, and an approval closes everything and publishes the record held at that moment.
 * The screens are reached through weak references that are tested before use.
 */
#include "lobby/RegistrationMngr.h"

#include "content/GDRPScreenCtrl.h"
#include "content/User.h"
#include "match/MessageBus.h"
#include "match/SFXManager.h"
#include "match/TutorialMngr.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"

namespace {

void show(const qb::Ref<qb::SceneObject>& o, bool on) {
    if (auto* p = o.get()) p->setActive(on);
}

bool shown(const qb::Ref<qb::SceneObject>& o) { return o && o->activeSelf(); }

// The button is asked every fixed step: setting the state it already has would only make every
// control of the App apply its look again.
void setInteractable(qb::Button* b, bool on) {
    if (b && b->interactable() != on) b->setInteractable(on);
}

}  // namespace

RegistrationMngr* RegistrationMngr::Instance() { return qb::instanceOf<RegistrationMngr>(); }

void RegistrationMngr::onWake() {
    // Only the instance that wins the claim is kept across loads, and only if its object has no
    // parent.
    if (qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject) && !object().parent()) object().keepAcrossLoads();
}

void RegistrationMngr::setTutorialMngr(TutorialMngr* t) { tutorialMngrRef_ = t; }

void RegistrationMngr::onStart() {
    app().screen().sleepTimeout = -1;
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) {
        // Approval takes the same closing path as a submit, but builds no new record: it publishes
        // whatever user holds, which is null until a submit has succeeded.
        if (m->msgID() == MSG_ID::APPROVAL_GRANTED_TO_START_PLAYING) {
            closeAndHandOver();
        } else if (m->msgID() == MSG_ID::REGSTRATN_SUCCESS) {
            auto ok = m->data().as<bool>();
            // A message whose payload is not a bool is ignored, while a false one is logged and
            // leaves the screens as they are.
            if (!ok) return;
            if (*ok) {
                app().log().info("User Registered");
                app().log().info("Waiting for Approval from SERVER");
                show(scene.registrationView, false);
                show(scene.waitingApprovalView, true);
            } else {
                app().log().info("User Can't Register");
            }
        }
    });
}

void RegistrationMngr::onFrame() {
    if (app().service<qb::Input>().keyDown(qb::Key::Tab)) TabNavBtn();
}

void RegistrationMngr::onFixedStep() { EnableSubmitButton(); }

void RegistrationMngr::SetupGameMode() {
    const std::string mode = app().service<qb::Preferences>().getText(kSelectedMode);
    // An unset mode counts as the game mode. Any other unknown text opens neither screen, yet the
    // waiting canvas is still hidden below.
    if (mode.empty() || mode == "GameMode") {
        ShowRegistrationView();
    } else if (mode == "ShowThreats") {
        ShowImageViewer();
    }
    show(scene.serverWaitingCanvas, false);
}

void RegistrationMngr::ShowRegistrationView() {
    // A form already on screen is left alone, so a second call neither switches its views nor
    // clears regBtnPressed.
    if (shown(scene.registrationCanvas)) return;
    show(scene.registrationCanvas, true);
    show(scene.registrationView, true);
    show(scene.waitingApprovalView, false);
    // A new registration starts here: the last run's submit must not keep this one's disabled.
    regBtnPressed = false;
}

void RegistrationMngr::HideRegistrationView() {
    show(scene.registrationCanvas, false);
    show(scene.registrationView, false);
    show(scene.waitingApprovalView, false);
}

void RegistrationMngr::ShowImageViewer() {
    if (scene.threatsViewCanvas && scene.threatsViewCanvas->activeInHierarchy()) return;
    show(scene.threatsViewMngrRef, true);
    show(scene.threatsViewCanvas, true);
}

void RegistrationMngr::HideImageViewer() {
    if (!scene.threatsViewCanvas || !scene.threatsViewCanvas->activeInHierarchy()) return;
    show(scene.threatsViewCanvas, false);
    show(scene.threatsViewMngrRef, false);
}

std::optional<int> RegistrationMngr::ParseAge(const std::string& text) {
    // At most three characters are accepted, which bounds the sum below to 999, so it cannot
    // overflow.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int age = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Builds the number digit by digit: "45" gives 4, then 4 * 10 + 5 = 45. Leading zeros are
        // harmless, so "007" gives 7, whereas "0" and "121" fail the range check.
        age = age * 10 + (c - '0');
    }
    if (age < kMinAge || age > kMaxAge) return std::nullopt;
    return age;
}

bool RegistrationMngr::ValidateEmailAddress(const std::optional<std::string>& text) {
    return text && lobby::MatchesEmailPattern(*text);
}

bool RegistrationMngr::HasAllInputFields() {
    auto* email = scene.emailInput.get();
    if (!email || email->text().empty()) return false;
    // Checked every fixed step: the answer for an unchanged text is kept.
    if (!emailChecked_ || lastEmailText_ != email->text()) {
        lastEmailText_ = email->text();
        lastEmailResult_ = ValidateEmailAddress(lastEmailText_);
        emailChecked_ = true;
    }
    // The notice depends on the e-mail alone: a missing name or a bad age keeps the submit
    // disabled without showing it.
    if (lastEmailResult_) {
        if (shown(scene.invalidTxt)) show(scene.invalidTxt, false);
        auto* name = scene.nameInput.get();
        auto* age = scene.ageInput.get();
        return name && !name->text().empty() && age && ParseAge(age->text()).has_value();
    }
    if (scene.invalidTxt && !scene.invalidTxt->activeSelf()) show(scene.invalidTxt, true);
    return false;
}

void RegistrationMngr::EnableSubmitButton() {
    const bool fields = HasAllInputFields();
    // The consent is looked for only when the rest of the form would let the player submit.
    const GDRPScreenCtrl* consent = fields && !regBtnPressed ? GDRPScreenCtrl::Instance() : nullptr;
    // A null consent covers incomplete fields, a form already submitted and an absent consent
    // screen, and each of them disables the button.
    setInteractable(scene.submitBtn.get(), consent && consent->isGDRPSelected);
}

void RegistrationMngr::TabNavBtn() {
    qb::InputField* order[] = {scene.nameInput.get(), scene.emailInput.get(), scene.ageInput.get()};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!order[i] || !order[i]->isFocused()) continue;
        // Focus moves from name to e-mail to age and wraps round, as (2 + 1) % 3 is 0. The return
        // that follows stops the loop from finding the newly activated field focused and moving on
        // again.
        if (auto* next = order[(i + 1) % 3]) next->activate();
        return;
    }
}

void RegistrationMngr::SubmitRegisterBtnClick() {
    if (auto* sfx = SFXManager::Instance()) sfx->PlayOneShotSound(SFXManager::SoundTrack::RegistrationBtn, false);
    // The button is enabled only for a valid age; a call that bypasses it is refused.
    auto age = ParseAge(scene.ageInput ? scene.ageInput->text() : std::string());
    if (!age) {
        app().log().error("registration refused: the age must be a whole number from {} to {}", kMinAge, kMaxAge);
        return;
    }
    // Each accepted submit makes a new record instead of changing the old one, so holders of the
    // earlier pointer keep their data. A missing name or e-mail field yields an empty string.
    user = std::make_shared<User>(scene.nameInput ? scene.nameInput->text() : std::string(),
                                  scene.emailInput ? scene.emailInput->text() : std::string(), *age);
    // Keeps the submit button disabled in later fixed steps, until ShowRegistrationView opens a
    // new form.
    regBtnPressed = true;
    closeAndHandOver();
}

// Shared by the submit and the approval message. The screens are hidden before the record is
// published, so subscribers find the form already closed.
void RegistrationMngr::closeAndHandOver() {
    show(scene.registrationView, false);
    show(scene.waitingApprovalView, false);
    show(scene.registrationCanvas, false);
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::SET_USER_STATS_ATSTART, RXPayload(user)));
}
