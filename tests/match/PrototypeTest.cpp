// The prototype ticket screen (numbers, two blanks per group of seven, refills, the shortage
// error, the button sound) and the polled button state.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include <gmock/gmock.h>

#include "match/ButtonState.h"
#include "match/PrototypeCtrl.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/UiObjects.h"
#include "platform/ui/Label.h"

namespace {

// Sets up 28 cells, each with a button and a "Text" child reading "?", so a cell that a fill
// leaves alone can be recognised. Members are initialised in the order declared, and scope, log
// and cells all need app, so app must stay first.
struct Prototype : ::testing::Test {
    // The fixed seed makes the random draws repeat from run to run.
    qb::App app{qb::AppOptions{.name = "prototype", .seed = 5, .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::LogCapture& log = app.captureLog();
    qb::SceneObject& cells = app.createObject("Numbers");
    int refills = 0;

    Prototype() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card: the dummy driver plays into nothing
        for (int i = 0; i < 28; ++i) {
            auto& cell = app.createObject("Cell" + std::to_string(i), &cells);
            cell.add<qb::Button>();
            app.createObject("Text", &cell).add<qb::Label>().setText("?");
        }
    }
    // Adds a controller over the shared cells and steps once so that it fills them. The default of
    // 8 blanks is two for each of the four groups of seven, which leaves 20 cells for the 20
    // numbers.
    PrototypeCtrl& make(int blanks = 8) {
        auto& ctrl = app.createObject("PrototypeCtrl").add<PrototypeCtrl>();
        ctrl.numbersParentT = &cells;
        ctrl.numOfEnptyCells = blanks;
        // Must be added before the step below: the first fill happens at start, and a later
        // handler would miss it and leave refills one short.
        PrototypeCtrl::OnRefillCells.in(app).add(ctrl, [this] { ++refills; });
        app.step(0.02);  // start: the first fill
        return ctrl;
    }
    std::string text(int i) const { return cells.child(static_cast<std::size_t>(i))->findChild("Text")->get<qb::Label>()->text(); }
    bool interactable(int i) const { return cells.child(static_cast<std::size_t>(i))->get<qb::Button>()->interactable(); }
};

// Round 0 checks the fill that start made, and rounds 1 to 4 call FillCells again on the same
// cells, so text and button state left by an earlier fill must be overwritten properly.
TEST_F(Prototype, EveryFillNumbersTwentyCellsAndBlanksTwoInEachGroup) {
    auto& ctrl = make();
    EXPECT_EQ(PrototypeCtrl::Instance(), &ctrl);
    std::vector<std::vector<std::string>> fills;
    for (int round = 0; round < 5; ++round) {
        if (round > 0) ctrl.FillCells();
        EXPECT_EQ(refills, round + 1);
        std::set<int> numbers;
        std::vector<std::string> texts;
        for (int g = 0; g < 4; ++g) {
            int blanks = 0;
            for (int i = 7 * g; i < 7 * g + 7; ++i) {
                texts.push_back(text(i));
                if (text(i).empty()) {
                    ++blanks;
                    EXPECT_FALSE(interactable(i)) << i;
                } else {
                    // std::stoi throws on "?", so a cell that got neither a number nor a blank
                    // also fails the test here.
                    numbers.insert(std::stoi(text(i)));
                    EXPECT_TRUE(interactable(i)) << i;
                }
            }
            EXPECT_EQ(blanks, 2) << "group " << g;
        }
        // Exactly 20 cells have text, so a set of 20 means no number was repeated. They come from
        // the 28 values 0 to 27, so eight are missing from each fill.
        EXPECT_EQ(numbers.size(), 20u);  // each once
        EXPECT_GE(*numbers.begin(), 0);
        EXPECT_LE(*numbers.rbegin(), 27);
        // A full fill uses up the whole list; with fewer blanks the cells would outnumber it, as
        // in the next test.
        EXPECT_TRUE(ctrl.ranNumbers.empty());
        fills.push_back(texts);
    }
    // std::unique only finds equal neighbours, so the fills are sorted first. It returns the end
    // iterator when no two are the same.
    std::sort(fills.begin(), fills.end());
    EXPECT_EQ(std::unique(fills.begin(), fills.end()), fills.end());  // each fill its own draw
    EXPECT_EQ(log.count("used index of ranNumbers list is out of range"), 0u);
}

// 28 cells less 6 blanks leaves 22 to number, but there are only 20 numbers. The two cells left
// over each log the error once and keep their "?".
TEST_F(Prototype, FewerBlanksLeaveCellsWithoutANumberAndLogIt) {
    make(6);  // 22 numbered cells, 20 numbers
    EXPECT_EQ(log.count("used index of ranNumbers list is out of range"), 2u);
    int kept = 0, blank = 0;
    for (int i = 0; i < 28; ++i) {
        // Each comparison adds 0 or 1, so these are plain counts of the cells left alone and the
        // cells blanked.
        kept += text(i) == "?";
        blank += text(i).empty();
    }
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(blank, 6);
}

// Both controllers stay alive on the same cells; the one started last becomes the instance. The
// sound half first plays with a source but no clip, which must do nothing, and then with a silent
// clip of 0.2 seconds.
TEST_F(Prototype, TheNewestCopyIsTheInstanceAndTheButtonSoundPlays) {
    auto& first = make();
    auto& second = make();
    EXPECT_NE(&first, &second);
    EXPECT_EQ(PrototypeCtrl::Instance(), &second);
    auto& source = app.createObject("Sound").add<qb::AudioSource>();
    second.audioSource = &source;
    second.PlayBtnSound();  // no clip: nothing
    EXPECT_FALSE(source.isPlaying());
    second.btnSound = qb::AudioClip::silent("click", 0.2);
    second.PlayBtnSound();
    EXPECT_TRUE(source.isPlaying());
}

// Runs one button through a sequence of events, so each row depends on those before it. In the
// third row nothing happens: pressed still holds, but down was used up by the read in the second.
// The seventh row is a second down with no up between, and it reads as a new down.
TEST(ButtonStateTest, DownAndUpAreReadOnceWhilePressedHolds) {
    ButtonState b;
    // Each row: an event (or none), then what isPressed, isDown and isUp read, in that order.
    struct Row {
        char event;  // 'd' down, 'u' up, '-' none
        bool pressed, down, up;
    };
    const Row rows[] = {{'-', false, false, false}, {'d', true, true, false}, {'-', true, false, false},
                        {'u', false, false, true},  {'-', false, false, false}, {'d', true, true, false},
                        {'d', true, true, false},   {'u', false, false, true}};
    std::vector<std::string> seen, expected;
    for (const Row& r : rows) {
        if (r.event == 'd') b.OnPointerDown();
        if (r.event == 'u') b.OnPointerUp();
        // Each state is read once per row and kept, because reading isDown or isUp clears it; a
        // second call for the printed line would give another answer.
        const bool pressed = b.isPressed();
        const bool down = b.isDown();
        const bool up = b.isUp();
        // Writes a row as short text, for example "d PD." for a down that reads as pressed and
        // down but not up. Comparing the whole lists shows every row when one is wrong.
        auto line = [&](bool p, bool d, bool u) { return std::string{r.event, ' ', p ? 'P' : '.', d ? 'D' : '.', u ? 'U' : '.'}; };
        seen.push_back(line(pressed, down, up));
        expected.push_back(line(r.pressed, r.down, r.up));
    }
    EXPECT_EQ(seen, expected);
}

// Drives the state through real input instead of direct calls. Pointer events are handed to the
// input service and the state is read after the next step, so each one is followed by a step.
TEST(ButtonStateTest, ThePointerOverTheElementDrivesIt) {
    qb::App app(qb::AppOptions{.name = "button", .consoleLogLevel = "off"});
    qb::App::Scope scope(app);
    app.service<qb::EventSystem>();
    auto& canvas = qb::createCanvas(app, "Canvas");
    auto& element = qb::createElement(app, "Hold", canvas.object(), {0, 0}, {200, 200}).object();
    element.add<qb::Image>();
    auto& state = element.add<ButtonState>();
    app.step(0.02);
    // The element is 200 by 200 at offset zero on the canvas, and the press is aimed at the middle
    // of the screen to land on it.
    const qb::Vec2 centre{app.screen().width / 2.0f, app.screen().height / 2.0f};
    app.service<qb::Input>().pointerDown(centre);
    app.step(0.02);
    EXPECT_TRUE(state.isPressed());
    EXPECT_TRUE(state.isDown());
    app.step(0.02);
    EXPECT_TRUE(state.isPressed());  // held over frames
    app.service<qb::Input>().pointerUp({0, 0});  // released elsewhere: the up still comes here
    app.step(0.02);
    EXPECT_FALSE(state.isPressed());
    EXPECT_TRUE(state.isUp());
    // Same call as the line above with the opposite result: the first read used up the release.
    EXPECT_FALSE(state.isUp());
}

// The latest event wins: a press and release between two reads shows only the release.
TEST(ButtonStateTest, AnUpAfterADownThatWasNotReadClearsTheDown) {
    ButtonState b;
    b.OnPointerDown();
    b.OnPointerUp();
    EXPECT_FALSE(b.isDown());
    EXPECT_TRUE(b.isUp());
    // The same in the other order. The earlier up was already read, so this one is new, and the
    // down that follows must clear it.
    b.OnPointerUp();
    b.OnPointerDown();
    EXPECT_FALSE(b.isUp());
    EXPECT_TRUE(b.isDown());
}

}  // namespace
