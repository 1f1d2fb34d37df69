#pragma once
// The second mode's start, kept across scene loads: the registration screen (name, e-mail, age)
// whose submit hands the player's record straight to the quiz stage over the bus, the image
// viewer of the other mode, and the reference to the scene's tutorial manager that the tutorial
// video's watcher reads.
//
// Error policy: nothing throws. Missing screens or fields are skipped; an age that is not a whole
// number from 1 to 120 keeps the submit disabled. Every scene reference is weak: a reloaded scene
// binds its own objects to the surviving instance (BindScene), so none outlives its scene.
#include <memory>
#include <optional>
#include <string>

#include "lobby/EmailAddress.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

class TutorialMngr;
struct User;

namespace qb {
class Button;
class InputField;
class SceneObject;
}  // namespace qb

class RegistrationMngr : public qb::Component {
public:
    static RegistrationMngr* Instance();
    static constexpr const char* MatchEmailPattern = lobby::kEmailPattern;
    static constexpr const char* kSelectedMode = "SelectedMode";
    static constexpr int kMinAge = 1;
    static constexpr int kMaxAge = 120;

    // The scene's objects this screen drives; a scene hands them over with BindScene.
    struct SceneRefs {
        qb::Ref<qb::SceneObject> registrationCanvas, registrationView, waitingApprovalView;
        qb::Ref<qb::SceneObject> threatsViewCanvas, threatsViewMngrRef;
        qb::Ref<qb::SceneObject> serverWaitingCanvas;
        qb::Ref<qb::InputField> nameInput, emailInput, ageInput;
        qb::Ref<qb::SceneObject> invalidTxt;
        qb::Ref<qb::Button> submitBtn;
    };
    SceneRefs scene;

    bool regBtnPressed = false;
    std::shared_ptr<User> user;

    // Points the kept instance at a (re)loaded scene's objects.
    void BindScene(SceneRefs refs) { scene = std::move(refs); }

    // The scene's tutorial manager; null once its scene is gone (the manager outlives scenes).
    TutorialMngr* tutorialMngr() const { return tutorialMngrRef_.get(); }
    void setTutorialMngr(TutorialMngr* t);

    void SetupGameMode();
    void ShowRegistrationView();
    void HideRegistrationView();
    void ShowImageViewer();
    void HideImageViewer();
    void SubmitRegisterBtnClick();
    void EnableSubmitButton();
    bool HasAllInputFields();
    bool ValidateEmailAddress(const std::optional<std::string>& text);
    void TabNavBtn();

    // A whole number of years from kMinAge to kMaxAge written in ASCII digits only, else none.
    static std::optional<int> ParseAge(const std::string& text);

protected:
    void onWake() override;
    void onStart() override;
    void onFrame() override;
    void onFixedStep() override;

private:
    void closeAndHandOver();

    qb::Ref<TutorialMngr> tutorialMngrRef_;
    std::string lastEmailText_;  // the e-mail text last checked and its answer
    bool lastEmailResult_ = false;
    bool emailChecked_ = false;
};
