/*
 * Builds three full-screen canvases in code, for registration, the image viewer and the waiting
 * notice, and hands their parts to the registration manager. Small helpers create the elements,
 * and the builder collects references to them in one struct, which it binds at the end and also
 * returns. Clicks go back to the manager through its Instance().
 */
#include "app/RegistrationScene.h"

#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"

namespace qb {

namespace {

const Color kNight = Color::rgba8(24, 32, 64);
const Color kPaper = Color::rgba8(250, 250, 246);
const Color kInk = Color::rgba8(28, 36, 72);
const Color kGold = Color::rgba8(246, 190, 64);
const Color kRed = Color::rgba8(214, 72, 72);

// Anchors to the middle of the parent's top edge. Distances are given downwards, so 260 becomes a
// y of -260.
RectTransform& element(App& app, const std::string& name, SceneObject& parent, float yFromTop, float w, float h) {
    return createElement(app, name, parent, {0, -yFromTop}, {w, h}, {0.5f, 1}, {0.5f, 1});
}

Label& text(SceneObject& o, const std::string& s, int size, Color color) {
    auto& l = o.add<Label>();
    l.setText(s);
    l.setFontSize(size);
    l.setColor(color);
    l.setAlignment(TextAnchor::MiddleCenter);
    // Text lets the pointer through, so a click on a caption reaches the button or field beneath
    // it.
    l.setRaycastTarget(false);
    return l;
}

// Anchors at opposite corners with a zero size make the element cover its parent at whatever size
// that has. As a pointer target, it also keeps clicks from reaching what lies under the screen.
SceneObject& filled(App& app, const std::string& name, SceneObject& parent, Color color) {
    auto& rt = createElement(app, name, parent, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    auto& image = rt.object().add<Image>();
    image.setColor(color);
    image.setRaycastTarget(true);
    return rt.object();
}

// The typed text and the hint are two labels over the same area, and the input field is given
// both. Each is stretched to the field but 40 narrower, so 860 of the 900 units.
InputField& field(App& app, const std::string& name, SceneObject& parent, float y, const std::string& hint,
                  ContentType type) {
    auto& rt = element(app, name, parent, y, 900, 120);
    auto& back = rt.object().add<Image>();
    back.setColor(kPaper);
    back.setCornerRadius(20);
    auto& f = rt.object().add<InputField>();
    auto& value = text(createElement(app, "Text", rt.object(), {0, 0}, {-40, 0}, {0, 0}, {1, 1}).object(), "", 46, kInk);
    value.setAlignment(TextAnchor::MiddleLeft);
    auto& placeholder = text(createElement(app, "Placeholder", rt.object(), {0, 0}, {-40, 0}, {0, 0}, {1, 1}).object(),
                             hint, 46, Color::rgba8(150, 154, 170));
    placeholder.setAlignment(TextAnchor::MiddleLeft);
    f.setTextComponent(&value);
    f.setPlaceholder(&placeholder);
    f.setContentType(type);
    return f;
}

Button& button(App& app, const std::string& name, SceneObject& parent, float y, const std::string& caption) {
    auto& rt = element(app, name, parent, y, 600, 140);
    auto& back = rt.object().add<Image>();
    back.setColor(kGold);
    // Half the height of 140, which makes the ends fully round.
    back.setCornerRadius(70);
    auto& b = rt.object().add<Button>();
    text(createElement(app, "Text", rt.object(), {0, 0}, {0, 0}, {0, 0}, {1, 1}).object(), caption, 48, kInk);
    return b;
}

// The canvas is laid out for 1080 x 1920 and returned inactive, so whoever shows it must activate
// it.
SceneObject& screen(App& app, const std::string& name, int order) {
    Canvas& c = createCanvas(app, name, {1080, 1920}, 0.5f);
    c.setSortingOrder(order);
    filled(app, "Background", c.object(), kNight);
    c.object().setActive(false);
    return c.object();
}

}  // namespace

RegistrationMngr::SceneRefs BuildRegistrationScreen(App& app) {
    App::Scope scope(app);
    RegistrationMngr::SceneRefs r;

    // The three screens take the sorting orders 12, 13 and 14, so the waiting notice lies above
    // the viewer, and the viewer above the form.
    auto& reg = screen(app, "RegistrationCanvas", 12);
    auto& form = createElement(app, "RegistrationView", reg, {0, 0}, {0, 0}, {0, 0}, {1, 1}).object();
    text(element(app, "Title", form, 260, 1000, 160).object(), "Register", 90, kGold);
    // Rows are 160 apart and 120 high, which leaves gaps of 40 between the fields.
    auto& name = field(app, "NameInput", form, 520, "Name", ContentType::Name);
    auto& email = field(app, "EmailInput", form, 680, "E-mail", ContentType::EmailAddress);
    auto& age = field(app, "AgeInput", form, 840, "Age", ContentType::IntegerNumber);
    age.setCharacterLimit(3);
    auto& invalid = element(app, "InvalidTxt", form, 980, 900, 80).object();
    text(invalid, "Invalid e-mail address", 40, kRed);
    invalid.setActive(false);
    auto& submit = button(app, "SubmitBtn", form, 1120, "Submit");
    submit.onClick.add([] {
        // The manager is looked up at the time of the click, not captured, because it can outlive
        // this scene's objects. With no manager, the click does nothing.
        if (auto* m = RegistrationMngr::Instance()) m->SubmitRegisterBtnClick();
    });
    // A sibling of the form under the same canvas, so the two views can be switched separately
    // while the background stays.
    auto& waiting = createElement(app, "WaitingApprovalView", reg, {0, 0}, {0, 0}, {0, 0}, {1, 1}).object();
    text(element(app, "Text", waiting, 900, 1000, 160).object(), "Waiting for approval", 60, kPaper);
    waiting.setActive(false);

    auto& viewer = screen(app, "ThreatsViewCanvas", 13);
    // A separate inactive object outside the viewer's canvas, so activating the canvas does not
    // activate it.
    auto& viewerMngr = app.createObject("ThreatsViewMngr");
    viewerMngr.setActive(false);
    auto& close = button(app, "CloseBtn", viewer, 1700, "Close");
    close.onClick.add([] {
        if (auto* m = RegistrationMngr::Instance()) m->HideImageViewer();
    });

    auto& serverWaiting = screen(app, "ServerWaitingCanvas", 14);
    text(element(app, "Text", serverWaiting, 900, 1000, 160).object(), "Please wait", 60, kPaper);

    r.registrationCanvas = reg;
    r.registrationView = form;
    r.waitingApprovalView = waiting;
    r.threatsViewCanvas = viewer;
    r.threatsViewMngrRef = viewerMngr;
    r.serverWaitingCanvas = serverWaiting;
    r.nameInput = name;
    r.emailInput = email;
    r.ageInput = age;
    r.invalidTxt = invalid;
    r.submitBtn = submit;

    app.createObject("RegistrationMngr").add<RegistrationMngr>();
    // Binding goes through Instance() and not the component just added: after a scene reload that
    // one may be the copy that removes itself, and the kept manager would still point at the old
    // screens.
    if (auto* m = RegistrationMngr::Instance()) m->BindScene(r);
    return r;
}

}  // namespace qb
