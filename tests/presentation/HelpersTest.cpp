/*
 * Exercises small UI helpers one at a time, each on its own simulated UI. A test adds the
 * component, sets its fields and then steps a frame, since much of the work is done when the
 * component starts or updates and not when a field is set. After that it calls the handlers
 * directly, as a key press, click or drag would, and reads the result from the label, field or
 * transform. The keyboard test is one long sequence in which each step relies on the state left by
 * those before it.
 */
#include <gtest/gtest.h>

#include "platform/ui/Input.h"
#include "presentation/CutSentence.h"
#include "presentation/DetectInputFocus.h"
#include "presentation/DragnMove.h"
#include "presentation/KeyboardScript.h"
#include "presentation/TextColorsHolder.h"
#include "presentation/UnderlineTest.h"
#include "tests/presentation/PresentationFixture.h"

namespace {

// A text longer than the limit keeps limit - 3 units and gains three dots, so the result is at
// most the limit: 25 at 20 keeps 17. At a limit of 3 nothing would be left to keep, and the text
// stays whole. With the emoji in units 3 and 4, a limit of 6 keeps 3 units and would halve it, so
// it is dropped; a limit of 7 keeps 4 and it fits.
TEST(CutSentence, CutsInUtf16UnitsAndNeverSplitsAPair) {
    struct Case {
        const char* name;
        int limit;
        std::string in, want;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const Case cases[] = {
        {"25 characters at 20", 20, std::string(25, 'a'), std::string(17, 'a') + "..."},
        {"20 characters stay whole", 20, std::string(20, 'a'), std::string(20, 'a')},
        {"a limit of 3 never cuts", 3, std::string(25, 'a'), std::string(25, 'a')},
        {"Arabic letters count one unit each", 6, "باب دار", "باب..."},
        {"a pair at the cut goes whole", 6, "ab" + emoji + "cdefg", "ab..."},
        {"a pair before the cut stays", 7, "ab" + emoji + "cdefg", "ab" + emoji + "..."},
    };
    for (const auto& c : cases) {
        rtltest::Ui ui;
        auto& l = ui.label("L", nullptr, 1000, c.in);
        auto& cut = l.object().add<CutSentence>();
        cut.symbolsLimit = c.limit;
        ui.app.step(0.02);
        EXPECT_EQ(l.text(), c.want) << c.name;
    }
}

TEST(KeyboardScript, MessagesKeysAndBackspace) {
    rtltest::Ui ui;
    auto& kb = ui.app.createObject("Keyboard").add<KeyboardScript>();
    auto& canvasObj = ui.app.createObject("KeyboardCanvas");
    canvasObj.setActive(false);
    kb.keyboardCanvas = canvasObj;
    auto& layout = ui.app.createObject("Layout");
    kb.BackSpace();  // no field yet: harmless
    kb.ShowLayout(layout);
    EXPECT_FALSE(canvasObj.activeSelf()) << "not mobile: nothing opens";
    kb.IsMobileDevice("true");
    EXPECT_TRUE(kb.Is_MobileDevice());
    // An empty message doesn't clear the flag set before it, whereas "false" does.
    kb.IsMobileDevice("");
    EXPECT_TRUE(kb.Is_MobileDevice());
    kb.IsMobileDevice("false");
    EXPECT_FALSE(kb.Is_MobileDevice());
    kb.IsMobileDevice("true");
    auto& fieldObj = qb::createElement(ui.app, "Field", ui.canvas.object()).object();
    auto& field = fieldObj.add<qb::InputField>();
    kb.FocusInput(field);
    EXPECT_TRUE(canvasObj.activeSelf());
    // Backspace in an empty field must leave it empty and not reach before its start.
    kb.BackSpace();
    EXPECT_EQ(field.text(), "");
    for (const char* key : {"a", "\xF0\x9F\x98\x80", "ب"}) kb.alphabetFunction(key);
    // Takes off the Arabic letter, one unit; the next call has to take two units for the emoji, or
    // half a pair would stay in the text.
    kb.BackSpace();
    EXPECT_EQ(field.text(), "a\xF0\x9F\x98\x80");
    kb.BackSpace();
    EXPECT_EQ(field.text(), "a") << "the pair goes as a whole";
    kb.CloseInputKeyboard();
    EXPECT_FALSE(canvasObj.activeSelf());

    // A click on a field that carries DetectInputFocus makes it the target and opens the keyboard.
    auto& otherObj = qb::createElement(ui.app, "Other", ui.canvas.object()).object();
    auto& other = otherObj.add<qb::InputField>();
    auto& detect = otherObj.add<DetectInputFocus>();
    ui.app.step(0.02);
    qb::PointerEvent click;
    // The handler is called directly, so no hit test is involved. The canvas was closed above, so
    // finding it active shows that this click opened it.
    detect.onPointerClick(click);
    EXPECT_TRUE(canvasObj.activeSelf());
    kb.alphabetFunction("x");
    EXPECT_EQ(other.text(), "x");
    // The old field keeps its text: keys go to the newest target alone.
    EXPECT_EQ(field.text(), "a");
}

TEST(UnderlineTest, StripFollowsTheSource) {
    rtltest::Ui ui;
    auto& src = ui.label("Src", nullptr, 1000, "a b");
    auto& strip = ui.label("Strip");
    auto& u = strip.object().add<UnderlineTest>();
    u.sourceTxt = src;
    ui.app.step(0.02);
    EXPECT_EQ(strip.text(), "_____");
    // A later change of the source must reach the strip too, so the text can't be worked out just
    // once at the start.
    src.setText("ab");
    ui.app.step(0.02);
    EXPECT_EQ(strip.text(), "____");
}

TEST(DragnMove, MovesOnlyInsideTheScreen) {
    rtltest::Ui ui;
    auto& rt = qb::createElement(ui.app, "Drag", ui.canvas.object());
    auto& d = rt.object().add<DragnMove>();
    ui.app.step(0.02);
    auto& input = ui.app.service<qb::Input>();
    struct Case {
        qb::Vec2 pointer;
        bool moves;
    };
    // x = 0 and x = 1080 don't count as inside, so the edges themselves are excluded. The element
    // is shared, so the last case must leave it at the (300,400) of the one before.
    for (const Case c : {Case{{0, 500}, false}, Case{{300, 400}, true}, Case{{1080, 10}, false}}) {
        const qb::Vec3 before = rt.position();
        // The input service and the event get the same position, so the two agree whichever the
        // component reads.
        input.movePointer(c.pointer);
        ui.app.step(0.02);
        qb::PointerEvent e;
        e.position = c.pointer;
        d.onDrag(e);
        EXPECT_EQ(rt.position() != before, c.moves) << c.pointer.x;
        if (c.moves) {
            // The element lands on the pointer itself; no offset from where it was grabbed is
            // kept.
            EXPECT_EQ(rt.position(), (qb::Vec3{c.pointer.x, c.pointer.y, 0}));
        }
    }
}

TEST(TextColorsHolder, GroupsTakeTheirColours) {
    rtltest::Ui ui;
    auto& a = ui.label("A");
    auto& b = ui.label("B");
    auto& holder = ui.app.createObject("Colours").add<TextColorsHolder>();
    // The null entry comes last and must be passed over without upsetting the labels of its group.
    holder.textFieldsList.push_back({"titles", {1, 0, 0, 1}, {qb::Ref<qb::Label>(a), qb::Ref<qb::Label>(b), nullptr}});
    ui.app.step(0.02);
    EXPECT_EQ(a.color(), (qb::Color{1, 0, 0, 1}));
    EXPECT_EQ(b.color(), (qb::Color{1, 0, 0, 1}));
}

}  // namespace
