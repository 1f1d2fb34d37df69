/*
 * Drives a text input field through simulated clicks, keys and typed text, then checks its stored
 * text, caret, events and the label that shows it. Each test gets a fresh fixture, so limits,
 * content types and listeners don't leak from one test to the next. Input takes effect when the
 * app steps, so the helpers send input and then run one frame, while direct calls on the field are
 * checked with no frame between. Typing needs focus, so tests click the field before they type.
 */
#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"

namespace qb {
namespace {

struct FieldFixture : ::testing::Test {
    // Declared first because canvas and input are built from it; members are destroyed in reverse
    // order, so the app also outlives those references.
    App app{AppOptions{.name = "fields"}};
    Canvas& canvas = createCanvas(app, "Canvas");
    Input& input = app.service<Input>();
    InputField* field = nullptr;
    Label* text = nullptr;
    Label* placeholder = nullptr;
    FieldFixture() {
        app.screen().width = 400;
        app.screen().height = 400;
        RectTransform& rt = createElement(app, "Field", canvas.object(), {}, {300, 40});
        // Nothing here assigns this image to the field, yet the clone test expects the copy's
        // targetGraphic to be its own Image, so the field has to find it by itself.
        rt.object().add<Image>();
        field = &rt.object().add<InputField>();
        text = &createElement(app, "Text", rt.object(), {}, {290, 30}).object().add<Label>();
        placeholder = &createElement(app, "Placeholder", rt.object(), {}, {290, 30}).object().add<Label>();
        placeholder->setText("Enter name...");
        field->setTextComponent(text);
        field->setPlaceholder(placeholder);
    }
    void frame() { app.step(1.0 / 60); }
    // Clicks the centre of the 400 x 400 screen, which the 300 x 40 field covers. A failed
    // ASSERT_TRUE returns from this helper only, so the calling test still runs on.
    void focus() {
        input.click({200, 200});
        frame();
        ASSERT_TRUE(field->isFocused());
    }
    void type(const std::string& s) {
        input.typeText(s);
        frame();
    }
    // All n taps land in the same frame, so the field must handle several deletions per step.
    void backspace(int n) {
        for (int i = 0; i < n; ++i) input.tapKey(Key::Backspace);
        frame();
    }
};

TEST_F(FieldFixture, TypingAndBackspaceRemoveWholeCharacters) {
    struct Case {
        const char* name;
        std::string typed;
        int backspaces;
        std::string want;
    };
    // The backspace count is in visible characters, not code points or bytes. The first vowel-mark
    // row has five code points but four characters, so three deletions leave the letter together
    // with its mark, and the fourth removes both.
    const Case cases[] = {
        {"Cyrillic", "Привет", 2, "Прив"},
        {"Arabic letters", "مرحبا", 1, "مرحب"},
        {"Arabic with a vowel mark goes as one", "سَلام", 3, "سَ"},
        {"the marked letter then the rest", "سَلام", 4, ""},
        {"e with a combining accent", "cafe\xCC\x81", 1, "caf"},
        {"an emoji outside the BMP", "ok\xF0\x9F\x98\x80", 1, "ok"},
        {"a family emoji sequence", "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1, "a"},
        {"a flag", "x\xF0\x9F\x87\xB7\xF0\x9F\x87\xBA", 1, "x"},
        {"more backspaces than characters", "ab", 5, ""},
    };
    for (const auto& c : cases) {
        // The rows share one field, so each must start from empty text.
        field->setText("");
        focus();
        type(c.typed);
        EXPECT_EQ(field->text(), c.typed) << c.name;
        backspace(c.backspaces);
        EXPECT_EQ(field->text(), c.want) << c.name;
        // The label is checked as well as the field, since it has to follow the edit within the
        // same frame.
        EXPECT_EQ(text->text(), c.want) << c.name;
    }
}

TEST_F(FieldFixture, CaretMovesByCharactersAndTypingInsertsThere) {
    focus();
    type("Жук");
    EXPECT_EQ(field->caretPosition(), 3);
    // From 3, two steps left put the caret at 1, between Ж and у. Typing ё there moves it to 2, so
    // Delete then removes the у after it.
    input.tapKey(Key::Left);
    input.tapKey(Key::Left);
    frame();
    EXPECT_EQ(field->caretPosition(), 1);
    type("ё");
    EXPECT_EQ(field->text(), "Жёук");
    input.tapKey(Key::Delete);
    frame();
    EXPECT_EQ(field->text(), "Жёк");
    input.tapKey(Key::Home);
    frame();
    // At the start there is nothing before the caret, so Backspace must leave the text alone.
    backspace(1);
    EXPECT_EQ(field->text(), "Жёк");
    input.tapKey(Key::End);
    frame();
    EXPECT_EQ(field->caretPosition(), 3);
    // Outside the BMP a character is two units and the caret never splits it.
    field->setText("a\xF0\x9F\x98\x80");
    // The letter takes unit 0 and the emoji units 1 and 2, so position 2 falls inside the pair and
    // is pulled back to 1.
    field->setCaretPosition(2);
    EXPECT_EQ(field->caretPosition(), 1);
}

TEST_F(FieldFixture, ContentTypesFilterWhatCanBeTyped) {
    struct Case {
        ContentType type;
        std::string typed, want, shown;
    };
    // Rejected characters are dropped one by one and the rest is kept. A minus counts only at the
    // front and a second decimal point is lost, so "1.2.3" gives "1.23". Name capitalises at the
    // start and after a space, but not after an apostrophe or hyphen. Pin and Password keep the
    // real text and mask only what the label shows.
    const Case cases[] = {
        {ContentType::Standard, "Hi, Ж!", "Hi, Ж!", "Hi, Ж!"},
        {ContentType::IntegerNumber, "-12a-3", "-123", "-123"},
        {ContentType::DecimalNumber, "1.2.3", "1.23", "1.23"},
        {ContentType::Alphanumeric, "ab_1 Ж", "ab1", "ab1"},
        {ContentType::Name, "john o'neil-смит", "John O'neil-смит", "John O'neil-смит"},
        {ContentType::EmailAddress, "иван @почта.рф", "иван@почта.рф", "иван@почта.рф"},
        {ContentType::Pin, "12a3", "123", "***"},
        {ContentType::Password, "pa ss", "pa ss", "*****"},
    };
    for (const auto& c : cases) {
        field->setContentType(c.type);
        field->setText("");
        focus();
        type(c.typed);
        EXPECT_EQ(field->text(), c.want) << static_cast<int>(c.type);
        EXPECT_EQ(text->text(), c.shown) << static_cast<int>(c.type);
        // Drops focus so the next row changes the type on an idle field and focus() has to gain it
        // again.
        field->deactivate();
    }
    // Text set by code goes through the same filter.
    field->setContentType(ContentType::IntegerNumber);
    field->setText("4x2");
    EXPECT_EQ(field->text(), "42");
}

TEST_F(FieldFixture, CharacterLimitCountsUtf16UnitsAndKeepsCharactersWhole) {
    field->setCharacterLimit(5);
    focus();
    type("абвгдеж");
    EXPECT_EQ(field->text(), "абвгд");
    field->setCharacterLimit(3);
    field->setText("");
    type("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");  // two units each
    // The first emoji uses two of the three units; the second would need a fourth, so it is left
    // out whole rather than cut in half.
    EXPECT_EQ(field->text(), "\xF0\x9F\x98\x80");
    field->setText("abcdef");
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(FieldFixture, PlaceholderShowsWhileEmptyAndReferencesCanBeRepointed) {
    EXPECT_TRUE(placeholder->enabled());
    field->setText("x");
    EXPECT_FALSE(placeholder->enabled());
    EXPECT_EQ(text->text(), "x");
    field->setText("");
    EXPECT_TRUE(placeholder->enabled());

    // A second label takes over as the text component; the old one keeps what it showed.
    Label& other = createElement(app, "Other", field->object(), {}, {290, 30}).object().add<Label>();
    field->setText("old");
    field->setTextComponent(&other);
    // The new label receives the current text when it is attached, without waiting for the next
    // change.
    EXPECT_EQ(other.text(), "old");
    field->setText("new");
    EXPECT_EQ(other.text(), "new");
    EXPECT_EQ(text->text(), "old");
    field->setPlaceholder(nullptr);  // no placeholder: nothing breaks
    field->setText("");
}

TEST_F(FieldFixture, EndEditOnReturnAndOnLosingFocus) {
    std::vector<std::string> changed, ended, submitted;
    field->onValueChanged.add([&](std::string s) { changed.push_back(s); });
    field->onEndEdit.add([&](std::string s) { ended.push_back(s); });
    field->onSubmit.add([&](std::string s) { submitted.push_back(s); });
    focus();
    type("ab");
    input.tapKey(Key::Return);
    frame();
    // Both characters arrive in one frame and raise a single change event, and Return adds none.
    // Return raises submit as well as end-edit.
    EXPECT_EQ(changed, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(submitted, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"ab"}));
    EXPECT_FALSE(field->isFocused());

    focus();
    type("c");
    input.click({10, 10});  // elsewhere: focus goes
    frame();
    EXPECT_FALSE(field->isFocused());
    // The earlier "ab" is still there and typing continued at its end. Losing focus ends the edit,
    // and the submitted list is not checked here.
    EXPECT_EQ(ended, (std::vector<std::string>{"ab", "abc"}));
    type("zzz");  // unfocused: nothing typed
    EXPECT_EQ(field->text(), "abc");

    field->setLineType(LineType::MultiLineNewline);
    focus();
    // No frame runs between Return and the letter, so both are handled in one step and must keep
    // their order.
    input.tapKey(Key::Return);
    type("d");
    EXPECT_EQ(field->text(), "abc\nd");
    EXPECT_TRUE(field->isFocused());
}

TEST_F(FieldFixture, CloneKeepsPlacementAndPointsAtItsOwnLabels) {
    field->get<RectTransform>()->setAnchoredPosition({10, -20});
    field->setText("copy me");
    // The copy's references have to be remapped to its own children. If they still pointed at the
    // original labels, setting "mine" below would overwrite "copy me".
    SceneObject& copy = field->object().clone(&canvas.object());
    auto* f2 = copy.get<InputField>();
    ASSERT_TRUE(f2);
    EXPECT_EQ(copy.get<RectTransform>()->anchoredPosition(), (Vec2{10, -20}));
    ASSERT_TRUE(f2->textComponent());
    EXPECT_EQ(&f2->textComponent()->object(), copy.findChild("Text"));
    EXPECT_EQ(&f2->placeholder()->object(), copy.findChild("Placeholder"));
    EXPECT_EQ(f2->targetGraphic(), copy.get<Image>());
    f2->setText("mine");
    EXPECT_EQ(text->text(), "copy me");
    EXPECT_EQ(static_cast<Label*>(f2->textComponent())->text(), "mine");
}

TEST_F(FieldFixture, SecondRectTransformOnAnObjectIsRefused) {
    // Capturing starts before the add so that the refusal message is in the log.
    auto& cap = app.captureLog();
    field->object().add<RectTransform>();
    app.step(0.01);
    EXPECT_EQ(field->object().getAll<RectTransform>().size(), 1u);
    EXPECT_TRUE(cap.contains("already has a RectTransform"));
}

TEST_F(FieldFixture, NotInteractableFieldTakesNoFocus) {
    field->setInteractable(false);
    input.click({200, 200});
    frame();
    EXPECT_FALSE(field->isFocused());
    field->setInteractable(true);
    // Calling activate() gives focus at once, with no click or frame, and must also make the
    // field's object the event system's selection.
    field->activate();
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(app.service<EventSystem>().selected(), &field->object());
}

}  // namespace
}  // namespace qb
