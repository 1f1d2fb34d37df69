/*
 * Drives the UI with simulated pointer and key input and checks which object reacts and how
 * controls look afterwards. The fixtures build elements on a 400 x 400 screen; a test queues
 * events on Input and steps a frame, in which the events are handled in the order they were
 * queued, so checks on input come after a frame. Values and looks set from code apply at once and
 * are checked without one, while changes made above a control reach its look with the next frame.
 */
#include <functional>

#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/Mask.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiObjects.h"
#include "platform/ui/VerticalLayout.h"

namespace qb {
namespace {

// Records the pointer events an object receives.
class Recorder : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler, public DragHandler {
public:
    // One list for all the handlers, so that a test can check the order of events across them and
    // not just their number.
    std::vector<std::string> log;
    std::vector<Vec2> dragDeltas;
    void onPointerDown(PointerEvent&) override { log.push_back("down"); }
    void onPointerUp(PointerEvent&) override { log.push_back("up"); }
    void onPointerClick(PointerEvent&) override { log.push_back("click"); }
    void onBeginDrag(PointerEvent&) override { log.push_back("begin"); }
    void onDrag(PointerEvent& e) override {
        log.push_back("drag");
        dragDeltas.push_back(e.delta);
    }
    void onEndDrag(PointerEvent&) override { log.push_back("end"); }
};

struct UiFixture : ::testing::Test {
    // Declared before the canvas and the input, which are references to things this App holds and
    // need it to exist first.
    App app{AppOptions{.name = "events"}};
    Canvas& canvas = createCanvas(app, "Canvas");
    Input& input = app.service<Input>();
    UiFixture() {
        // A 400 x 400 screen puts the canvas centre at (200, 200), the value panel() uses for an
        // element without a parent.
        app.screen().width = 400;
        app.screen().height = 400;
    }
    void frame() { app.step(1.0 / 60); }
    // An element with an image, centred at a screen point (the canvas has scale 1).
    RectTransform& panel(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size) {
        SceneObject& p = parent ? *parent : canvas.object();
        Vec2 parentCentre = parent ? parent->get<RectTransform>()->position().xy() : Vec2{200, 200};
        // Callers pass screen points, but the element is placed relative to its parent's centre: a
        // panel at (100, 100) straight on the canvas gets the offset (-100, -100).
        RectTransform& rt = createElement(app, name, p, centre - parentCentre, size);
        rt.object().add<Image>();
        return rt;
    }
    // The Image that panel() adds is what the pointer hits and what the button tints, so a button
    // made here needs no further set-up.
    Button& button(const std::string& name, Vec2 centre, Vec2 size = {100, 50}, SceneObject* parent = nullptr) {
        return panel(name, parent, centre, size).object().add<Button>();
    }
    void click(Vec2 p) {
        input.click(p);
        // The click is just queued until a frame runs; without this step no handler would have
        // been called when the test checks its counters.
        frame();
    }
};

TEST_F(UiFixture, ClickReachesTheTopmostTargetOnly) {
    int a = 0, b = 0;
    button("A", {200, 200}).onClick.add([&] { ++a; });
    Button& bb = button("B", {220, 200});
    bb.onClick.add([&] { ++b; });
    // A spans x 150 to 250 and B x 170 to 270, so 210 lies in both, while 160 and 265 further down
    // lie in one each.
    click({210, 200});  // both overlap here; B is drawn later
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Siblings are drawn in order, and being first means being drawn underneath.
    bb.object().setAsFirstSibling();  // now A is on top
    click({210, 200});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    click({160, 200});  // only A
    click({265, 200});  // only B
    click({10, 10});    // nothing
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
}

TEST_F(UiFixture, BlockingCanvasGroupStopsClicksToWhatLiesUnder) {
    int clicks = 0;
    button("Under", {200, 200}).onClick.add([&] { ++clicks; });
    RectTransform& cover = panel("Cover", nullptr, {200, 200}, {300, 300});
    // A new group blocks the pointer, which is why the first click below does not get through
    // before anything is set.
    auto& group = cover.object().add<CanvasGroup>();

    click({200, 200});
    EXPECT_EQ(clicks, 0) << "an opaque panel in a blocking group takes the click";
    group.setBlocksPointer(false);
    click({200, 200});
    EXPECT_EQ(clicks, 1) << "a group that does not block lets it through";
    // Blocking is switched back on so that the next click tests the image alone: a blocking group
    // stops nothing when it holds no pointer target.
    group.setBlocksPointer(true);
    cover.object().get<Image>()->setRaycastTarget(false);
    click({200, 200});
    EXPECT_EQ(clicks, 2) << "a panel that is no pointer target lets it through";
    cover.object().setActive(false);
    click({200, 200});
    EXPECT_EQ(clicks, 3);
}

TEST_F(UiFixture, NonInteractableGroupsScaleZeroAndInactiveButtonsTakeNoClicks) {
    int clicks = 0;
    RectTransform& holder = panel("Holder", nullptr, {200, 200}, {300, 300});
    // The holder's image is taken out of the hit test, so that the button is the one thing to hit
    // here and the flags alone decide about the click.
    holder.object().get<Image>()->setRaycastTarget(false);
    auto& group = holder.object().add<CanvasGroup>();
    Button& b = button("B", {200, 200}, {100, 50}, &holder.object());
    b.onClick.add([&] { ++clicks; });

    group.setInteractable(false);
    click({200, 200});
    EXPECT_EQ(clicks, 0);
    // The button's own flag is still on; the group above is enough to disable it.
    EXPECT_EQ(b.state(), Selectable::State::Disabled);
    group.setInteractable(true);
    // Now the other way round: the group allows clicks and the button's own flag refuses them.
    b.setInteractable(false);
    click({200, 200});
    EXPECT_EQ(clicks, 0);
    b.setInteractable(true);
    // At scale zero the button covers no area, so there is nothing for the pointer to hit although
    // it is active and interactable.
    b.get<RectTransform>()->setLocalScale({0, 0, 0});
    click({200, 200});
    EXPECT_EQ(clicks, 0);
    b.get<RectTransform>()->setLocalScale({1, 1, 1});
    click({200, 200});
    EXPECT_EQ(clicks, 1);
    b.press();  // from code, too
    // No frame in between: press() raises the event directly and does not go through the input
    // queue.
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiFixture, PointerDownUpClickAndDragGoWhereTheyBelong) {
    RectTransform& rt = panel("Target", nullptr, {100, 100}, {100, 100});
    auto& rec = rt.object().add<Recorder>();

    input.pointerDown({100, 100});
    frame();
    EXPECT_TRUE(input.pointerWentDown());
    // The release carries its own position, 200 to the right and 200 up from the press, and that
    // jump counts as a move; the drag therefore begins before the up event is sent.
    input.pointerUp({300, 300});  // released elsewhere: the move drags, up follows, no click
    frame();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"down", "begin", "drag", "up", "end"}));
    EXPECT_TRUE(input.pointerWentUp());

    rec.log.clear();
    rec.dragDeltas.clear();
    input.pointerDown({100, 100});
    input.movePointer({105, 100});  // below the drag threshold
    input.movePointer({120, 100});
    input.movePointer({120, 130});
    frame();
    // Still inside the target, which spans 50 to 150 both ways, so this release makes a click
    // where the one at (300, 300) did not.
    input.pointerUp({120, 130});
    frame();
    // One object takes both: the drag does not cancel its own click.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "click", "end"}));
    ASSERT_EQ(rec.dragDeltas.size(), 2u);
    // Counted from the last pointer position and not from the press: 120 - 105 = 15. The 5 moved
    // below the threshold are not made up for.
    EXPECT_EQ(rec.dragDeltas[0], (Vec2{15, 0}));
    EXPECT_EQ(rec.dragDeltas[1], (Vec2{0, 30}));
}

TEST_F(UiFixture, DraggingAScrollViewMovesItsContentAndCancelsTheClickUnderneath) {
    // A 200 x 200 viewport in the middle with a 200 x 600 content anchored at its top.
    RectTransform& view = panel("View", nullptr, {200, 200}, {200, 200});
    view.object().add<Mask>().setShowMaskGraphic(false);
    auto& sv = view.object().add<ScrollView>();
    sv.setHorizontal(false);
    RectTransform& content = createElement(app, "Content", view.object(), {0, 0}, {0, 600}, {0, 1}, {1, 1});
    // With the pivot and the anchors at the top, an anchored y of 0 lines the content's top up
    // with the view's, and a larger y scrolls towards the end.
    content.setPivot({0.5f, 1});
    content.setAnchoredPosition({0, 0});
    sv.setContent(&content);
    int clicks = 0;
    // A button inside the content, at the view's centre.
    RectTransform& brt = createElement(app, "Btn", content.object(), {0, -100}, {100, 50}, {0.5f, 1}, {0.5f, 1});
    brt.object().add<Image>();
    brt.object().add<Button>().onClick.add([&] { ++clicks; });
    // A second button below the viewport's bottom edge (masked away).
    RectTransform& hidden = createElement(app, "Hidden", content.object(), {0, -250}, {100, 50}, {0.5f, 1}, {0.5f, 1});
    hidden.object().add<Image>();
    int hiddenClicks = 0;
    hidden.object().add<Button>().onClick.add([&] { ++hiddenClicks; });

    EXPECT_NEAR(sv.verticalNormalizedPosition(), 1, 1e-4f);
    // The view covers y 100 to 300. The hidden button hangs 250 below the top edge, so it spans y
    // 25 to 75 and this point would hit it if the mask did not count.
    click({200, 50});  // the hidden button's place, outside the mask
    EXPECT_EQ(hiddenClicks, 0);

    // The press lands on the button inside the content, so the same gesture could end as a click
    // or as a drag; the scroll view further up takes the drag.
    input.pointerDown({200, 200});
    input.movePointer({200, 250});
    input.movePointer({200, 300});
    input.pointerUp({200, 300});
    frame();
    EXPECT_EQ(clicks, 0) << "a drag of the scroll view is no click of the button";
    EXPECT_NEAR(content.anchoredPosition().y, 100, 1e-3f);
    // The content is 600 high in a view of 200, which leaves 400 to scroll. The position runs from
    // 1 at the top to 0 at the end: 1 - 100 / 400 = 0.75.
    EXPECT_NEAR(sv.verticalNormalizedPosition(), 0.75f, 1e-4f);

    input.pointerDown({200, 200});
    // Above the view's top edge at 300: a drag that began inside goes on outside.
    input.movePointer({200, 380});
    input.movePointer({200, 399});
    input.pointerUp({200, 399});
    frame();
    // The second drag adds its 199 to the 100 already scrolled, still short of the limit of 400.
    EXPECT_NEAR(content.anchoredPosition().y, 299, 1e-3f);
    sv.setVerticalNormalizedPosition(0);
    EXPECT_NEAR(content.anchoredPosition().y, 400, 1e-3f) << "held at the content's end";
    sv.setVerticalNormalizedPosition(1);
    EXPECT_NEAR(content.anchoredPosition().y, 0, 1e-3f);
    // Back at the top the button is at y 200 again, and a press without movement reaches it.
    click({200, 200});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, ToggleRaisesItsEventAlsoWhenSetByCode) {
    RectTransform& rt = panel("Consent", nullptr, {200, 200}, {40, 40});
    auto& t = rt.object().add<Toggle>();
    RectTransform& mark = panel("Check", &rt.object(), {200, 200}, {30, 30});
    // The graphic shows the state through its fade, 1 for on and 0 for off, and its object stays
    // active throughout.
    t.setGraphic(mark.object().get<Image>());
    std::vector<bool> seen;
    t.onValueChanged.add([&](bool v) { seen.push_back(v); });

    t.setIsOn(true);
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    EXPECT_EQ(mark.object().get<Image>()->fade(), 1);
    t.setIsOn(true);  // no change, no event
    EXPECT_EQ(seen.size(), 1u);
    // The check mark lies over the toggle's own image at this point; as its child it passes the
    // click on to the toggle.
    click({200, 200});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(mark.object().get<Image>()->fade(), 0);
    t.setIsOnWithoutNotify(true);
    // The value changes but the event stays silent, so the count remains at two.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(t.isOn());
}

TEST_F(UiFixture, ButtonLooksFollowItsState) {
    Button& b = button("B", {200, 200});
    Image& img = *b.get<Image>();
    ColorBlock colors;
    colors.pressed = Color::rgba8(100, 100, 100);
    colors.disabled = Color::rgba8(50, 50, 50, 128);
    b.setColors(colors);
    EXPECT_EQ(img.tint(), Color::white());
    input.pointerDown({200, 200});
    // The pointer is still held down here, which is what keeps the button in its pressed look.
    frame();
    EXPECT_EQ(img.tint(), colors.pressed);
    input.pointerUp({200, 200});
    frame();
    b.setInteractable(false);
    // No frame is needed: a change made on the control itself rewrites its look within the call.
    EXPECT_EQ(img.tint(), colors.disabled);
    EXPECT_EQ(img.color(), Color::white()) << "the look never changes the colour itself";

    SpritePtr pressed = Sprite::whole(std::make_shared<Texture>(4, 4));
    // Must be interactable again before the press, or the disabled look would be shown in place of
    // the pressed sprite.
    b.setInteractable(true);
    b.setTransition(Transition::SpriteSwap);
    b.setSpriteStates({pressed, nullptr, nullptr});
    input.pointerDown({200, 200});
    frame();
    EXPECT_EQ(img.overrideSprite(), pressed);
    input.pointerUp({200, 200});
    frame();
    // Once released nothing overrides the sprite, and the getter then gives the image's own one.
    EXPECT_EQ(img.overrideSprite(), img.sprite());
}

// A control writes its look again at once when anything it is made of changed, also when its
// state stayed the same; asking again with nothing changed leaves the graphic as it is.
TEST_F(UiFixture, ALookIsWrittenAgainWhenWhatItIsMadeOfChanged) {
    const Color red = Color::rgba8(200, 0, 0), blue = Color::rgba8(0, 0, 200);
    SpritePtr disabledSprite = Sprite::whole(std::make_shared<Texture>(4, 4));
    struct Case {
        const char* what;
        std::function<void(Button&, Image& own, Image& other)> change;
        // Run twice for each case, right after the change and again after a frame, so the look has
        // to be written at once and also outlast the frame's refresh.
        std::function<void(Button&, Image& own, Image& other)> check;
    };
    const Case cases[] = {
        {"its colour for the state",
         [&](Button& b, Image&, Image&) {
             ColorBlock c;
             c.normal = red;
             b.setColors(c);
         },
         [&](Button&, Image& own, Image&) { EXPECT_EQ(own.tint(), red); }},
        {"its graphic's tint, written by someone else",
         [&](Button& b, Image& own, Image&) {
             own.setTint(blue);
             // The flag already is true, so the state does not move; the call still finds a tint
             // that is not the button's own and puts white back.
             b.setInteractable(true);
         },
         [&](Button&, Image& own, Image&) { EXPECT_EQ(own.tint(), Color::white()); }},
        {"its sprite for the state",
         [&](Button& b, Image&, Image&) {
             b.setTransition(Transition::SpriteSwap);
             b.setInteractable(false);
             // The button is disabled before it has a sprite for that state, so it is the arrival
             // of the sprites that must write the look.
             b.setSpriteStates({nullptr, nullptr, disabledSprite});
         },
         [&](Button&, Image& own, Image&) { EXPECT_EQ(own.overrideSprite(), disabledSprite); }},
        {"its graphic",
         [&](Button& b, Image&, Image& other) {
             ColorBlock c;
             c.normal = red;
             b.setColors(c);
             // The old graphic must be let go as well: the new one turns red and the former one
             // returns to white.
             b.setTargetGraphic(&other);
         },
         [&](Button&, Image& own, Image& other) {
             EXPECT_EQ(other.tint(), red);
             EXPECT_EQ(own.tint(), Color::white());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Button& b = button("B", {200, 200});
        Image& other = *panel("Other", nullptr, {50, 50}, {20, 20}).object().get<Image>();
        frame();
        b.setInteractable(true);  // the same: nothing to write
        EXPECT_EQ(b.get<Image>()->tint(), Color::white());
        c.change(b, *b.get<Image>(), other);
        c.check(b, *b.get<Image>(), other);
        frame();
        c.check(b, *b.get<Image>(), other);
        // Both objects go before the next case, which puts new ones at the same places; the frame
        // after this lets the destruction take effect.
        app.destroy(b.object());
        app.destroy(other.object());
        frame();
    }
}

// The frame's refresh works a control's state out again only when something it depends on may
// have moved; each of these changes reaches the look by the next frame alone, with nothing else
// in the scene moving.
TEST_F(UiFixture, ALookFollowsChangesAboveTheControlByTheNextFrame) {
    enum class Look { Normal, Selected, Disabled };
    using Step = std::function<void(CanvasGroup& above, Button&)>;
    struct Case {
        const char* what;
        // setUp brings the control into the look given by before, and change is the single event
        // that must turn it into the look given by after.
        Step setUp, change;
        Look before, after;
    };
    const Step nothing = [](CanvasGroup&, Button&) {};
    const Case cases[] = {
        {"a group above stops being interactable", nothing, [](CanvasGroup& g, Button&) { g.setInteractable(false); },
         Look::Normal, Look::Disabled},
        {"a group above becomes interactable again", [](CanvasGroup& g, Button&) { g.setInteractable(false); },
         [](CanvasGroup& g, Button&) { g.setInteractable(true); }, Look::Disabled, Look::Normal},
        {"the control's own group starts ignoring the one above",
         [](CanvasGroup& g, Button& b) {
             g.setInteractable(false);
             // The new group still follows the one above, so the button starts out disabled;
             // ignoring the parents later frees it.
             b.object().add<CanvasGroup>();
         },
         [](CanvasGroup&, Button& b) { b.get<CanvasGroup>()->setIgnoreParentGroups(true); }, Look::Disabled,
         Look::Normal},
        {"the control moves under a group that is not interactable", nothing,
         [this](CanvasGroup& g, Button& b) {
             SceneObject& off = app.createObject("Off", &g.object());
             off.add<CanvasGroup>().setInteractable(false);
             // A frame passes before the move, so that the new group's arrival is over and the
             // change of parent is all that is left to notice.
             frame();
             b.object().setParent(&off);
         },
         Look::Normal, Look::Disabled},
        {"the control is selected", nothing,
         [this](CanvasGroup&, Button& b) { app.service<EventSystem>().setSelected(&b.object()); }, Look::Normal,
         Look::Selected},
    };
    ColorBlock colors;
    // Selected and disabled get colours of their own, so that the tint alone tells which state the
    // button is in.
    colors.selected = Color::rgba8(10, 200, 10);
    colors.disabled = Color::rgba8(50, 50, 50, 128);
    auto tintOf = [&](Look l) {
        return l == Look::Disabled ? colors.disabled : l == Look::Selected ? colors.selected : colors.normal;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform& holder = panel("Holder", nullptr, {200, 200}, {300, 300});
        auto& group = holder.object().add<CanvasGroup>();
        Button& b = button("B", {200, 200}, {100, 50}, &holder.object());
        b.setColors(colors);
        c.setUp(group, b);
        // Two frames let the scene settle: whatever the set-up left to refresh is done, and the
        // change below has to be noticed on its own.
        frame();
        frame();
        EXPECT_EQ(b.get<Image>()->tint(), tintOf(c.before));
        c.change(group, b);
        frame();
        EXPECT_EQ(b.get<Image>()->tint(), tintOf(c.after));
        // The button and anything a case hung under the holder go with it.
        app.destroy(holder.object());
        frame();
    }
}

// Two controls over one graphic: each frame the later one's look is the one shown, also after the
// earlier one applied its own in between frames.
TEST_F(UiFixture, TheLaterOfTwoControlsOverOneGraphicShowsItsLookByTheNextFrame) {
    Button& first = button("Shared", {200, 200});
    Image& img = *first.get<Image>();
    // Sits on the same object as the button but was added later, which makes it the later of the
    // two in the refresh.
    auto& second = first.object().add<Toggle>();
    second.setTargetGraphic(&img);
    ColorBlock colors;
    colors.disabled = Color::rgba8(50, 50, 50, 128);
    first.setColors(colors);
    frame();
    frame();
    first.setInteractable(false);
    EXPECT_EQ(img.tint(), colors.disabled) << "the earlier control's own look, at once";
    frame();
    // The button is still disabled; its look was overwritten because the toggle comes after it in
    // the frame's pass.
    EXPECT_EQ(img.tint(), second.colors().normal);

    // The earlier one's state moves by a change above it alone, which the later one does not
    // see: the later one's look is written again over it in the same pass.
    first.setInteractable(true);
    Button& earlier = button("Earlier", {100, 100});
    auto& group = earlier.object().add<CanvasGroup>();
    earlier.setTargetGraphic(&img);
    earlier.setColors(colors);
    // Without this the new button would be the last in the order, and its look would be the one
    // shown.
    second.setEnabled(false);  // back in the order, after the new control
    second.setEnabled(true);
    frame();
    frame();
    EXPECT_EQ(img.tint(), second.colors().normal);
    group.setInteractable(false);
    frame();
    EXPECT_EQ(img.tint(), second.colors().normal);
    // Shows that the group's change did arrive: the tint stayed because the toggle wrote over it,
    // not because nothing happened.
    EXPECT_EQ(earlier.state(), Selectable::State::Disabled);
}

struct FieldsFixture : UiFixture {
    // Builds a clickable field whose text is shown by a child label, 190 x 30 within 200 x 40,
    // which leaves a margin of 5 on each side.
    InputField& field(const std::string& name, Vec2 centre) {
        RectTransform& rt = panel(name, nullptr, centre, {200, 40});
        auto& f = rt.object().add<InputField>();
        RectTransform& trt = createElement(app, name + "Text", rt.object(), {}, {190, 30});
        auto& l = trt.object().add<Label>();
        l.setFont(app.service<FontLibrary>().fixedAdvance());
        f.setTextComponent(&l);
        return f;
    }
};

TEST_F(FieldsFixture, TabMovesThroughTheFieldsInOrder) {
    InputField& name = field("Name", {200, 300});
    InputField& email = field("Email", {200, 200});
    InputField& division = field("Division", {200, 100});
    auto& es = app.service<EventSystem>();
    es.setTabNavigation(true);

    input.tapKey(Key::Tab);
    frame();
    EXPECT_EQ(es.selected(), nullptr) << "with nothing focused Tab does nothing";

    click({200, 300});
    EXPECT_TRUE(name.isFocused());
    std::vector<const InputField*> order;
    for (int i = 0; i < 3; ++i) {
        input.tapKey(Key::Tab);
        frame();
        // Collects each field that has the focus after a Tab; two focused at once would add an
        // extra entry and none would leave a gap, so the comparison below catches both.
        for (auto* f : {&name, &email, &division})
            if (f->isFocused()) order.push_back(f);
    }
    // From the last field Tab wraps round to the first.
    EXPECT_EQ(order, (std::vector<const InputField*>{&email, &division, &name}));

    input.pressKey(Key::LeftShift);
    input.tapKey(Key::Tab);
    // Shift is released before the frame runs, yet the Tab counts as shifted, because the queued
    // keys are handled in order. Going back from the first field wraps to the last.
    input.releaseKey(Key::LeftShift);
    frame();
    EXPECT_TRUE(division.isFocused()) << "Shift+Tab goes back";

    // An explicit order wins over the hierarchy.
    division.setTabOrder(-1);
    name.select();
    input.tapKey(Key::Tab);
    frame();
    EXPECT_TRUE(email.isFocused());
    input.tapKey(Key::Tab);
    frame();
    EXPECT_TRUE(division.isFocused());
}

// keyDown and keyUp tell what happened in the latest frame, while key tells whether the key is
// held at its end; hence a frame before each group of checks.
TEST_F(FieldsFixture, KeysWentDownHeldAndUp) {
    input.pressKey(Key::P);
    frame();
    EXPECT_TRUE(input.keyDown(Key::P));
    EXPECT_TRUE(input.key(Key::P));
    frame();
    EXPECT_FALSE(input.keyDown(Key::P));
    EXPECT_TRUE(input.key(Key::P));
    input.pressKey(Key::P);  // a repeat is no new press
    frame();
    EXPECT_FALSE(input.keyDown(Key::P));
    input.releaseKey(Key::P);
    frame();
    EXPECT_TRUE(input.keyUp(Key::P));
    EXPECT_FALSE(input.key(Key::P));
    input.tapKey(Key::Escape);  // down and up within one frame still counts as down
    frame();
    EXPECT_TRUE(input.keyDown(Key::Escape));
    EXPECT_FALSE(input.key(Key::Escape));
}

TEST_F(UiFixture, DropdownShowsOptionsAndReportsTheChoice) {
    RectTransform& rt = panel("Languages", nullptr, {200, 350}, {160, 40});
    auto& dd = rt.object().add<Dropdown>();
    RectTransform& cap = createElement(app, "Caption", rt.object(), {}, {150, 30});
    auto& capLabel = cap.object().add<Label>();
    dd.setCaptionText(&capLabel);
    // Template: a list below the dropdown with one 40-high item holding a toggle and a label.
    RectTransform& tpl = createElement(app, "Template", rt.object(), {0, -100}, {160, 160});
    RectTransform& item = createElement(app, "Item", tpl.object(), {0, 60}, {160, 40});
    item.object().add<Image>();
    item.object().add<Toggle>();
    RectTransform& itemLabel = createElement(app, "ItemLabel", item.object(), {}, {150, 30});
    auto& il = itemLabel.object().add<Label>();
    dd.setItemText(&il);
    dd.setListTemplate(&tpl.object());
    std::vector<int> seen;
    dd.onValueChanged.add([&](int v) { seen.push_back(v); });

    dd.addOptions({"en", "ar", "ru"});
    // The first option is shown as soon as there are options, without an event: the list of seen
    // values starts with the 1 set next.
    EXPECT_EQ(capLabel.text(), "en");
    dd.setValue(1);
    EXPECT_EQ(capLabel.text(), "ar");
    EXPECT_EQ(seen, (std::vector<int>{1}));
    dd.setValue(1);
    // Setting 1 again raised nothing; the 7 becomes 2, the last of three, and that is the value
    // the event reports.
    dd.setValue(7);  // clamped to the last option
    EXPECT_EQ(dd.value(), 2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    click({200, 350});
    ASSERT_TRUE(dd.isExpanded());
    SceneObject* list = dd.list();
    int items = 0;
    // Each item of the open list carries its own copy of the template's toggle, so counting
    // toggles counts items.
    for (auto* o : list->getAllInChildren<Toggle>(false)) {
        ++items;
        (void)o;
    }
    EXPECT_EQ(items, 3);
    // Items stack down from the template's item: option 0 at y 250 + 60, option 1 40 lower.
    click({200, 270});
    // The value was 2, so choosing option 1 is a change and raises the event a third time.
    EXPECT_EQ(dd.value(), 1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
    // The list goes away with the frame after the choice, so its state is checked one frame later.
    frame();
    EXPECT_FALSE(dd.isExpanded());

    click({200, 350});
    ASSERT_TRUE(dd.isExpanded());
    click({20, 20});  // outside: closes without a choice
    frame();
    EXPECT_FALSE(dd.isExpanded());
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// Frames without input skip the layout; a frame with a click lays out first, so a button that a
// layout group placed since the last draw is hit where the group put it.
TEST_F(UiFixture, AClickLandsWhereALayoutGroupPlacedTheButtonSinceTheLastFrame) {
    RectTransform& list = panel("List", nullptr, {200, 200}, {200, 300});
    auto& layout = list.object().add<VerticalLayout>();
    layout.setSpacing(0);
    // The frames run before the buttons exist, so that the click's own frame is the first chance
    // for the group to place them.
    frame();
    frame();  // idle frames: nothing is laid out
    Button& top = button("Top", {200, 200}, {200, 100}, &list.object());
    Button& second = button("Second", {200, 200}, {200, 100}, &list.object());
    int tops = 0, seconds = 0;
    top.onClick.add([&] { ++tops; });
    second.onClick.add([&] { ++seconds; });
    // Both were made in the middle (y 150..250); the group stacks them from its top edge
    // (y 350), so the first one spans y 250..350 once placed.
    click({200, 300});
    // Had the click been tested against the old places, both buttons would have ended at y 250 and
    // a click at 300 would have hit neither.
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(seconds, 0);
}

}  // namespace
}  // namespace qb
