/*
 * Builds the match's object tree in the App's current scene and hands back pointers to its parts.
 * BuildMatchScene first makes what the match needs to run (ticket cells, head, moving parts,
 * sounds, managers), then, when looks are asked for, dresses those same objects through
 * buildLooks, and lastly builds the question screen. The steps find each other's objects by name
 * and through the shared MatchSceneParts, so their order matters. Taps flow from button handlers
 * into NumBtn, QuizMngr, SFXManager and GameUIMngr. A match built inactive stays dark until
 * LoadMatch switches its two roots on; SetMatchContent can feed the question loader before that.
 */
#include "app/MatchScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/MatchScreen.h"
#include "app/SceneWidgets.h"
#include "lobby/ServerManager.h"
#include "lobby/VoiceSessionManager.h"
#include "match/GameMngr.h"
#include "match/GameUIMngr.h"
#include "content/InternalAdsCtrl.h"
#include "match/CheckUpdateVideo.h"
#include "match/Globals.h"
#include "match/QuestionTimer.h"
#include "match/NumBtn.h"
#include "match/QuizMngr.h"
#include "match/RobotAnimCallback.h"
#include "match/SFXManager.h"
#include "match/VoicesCtrl.h"
#include "match/ScoreCtrl.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/realtime/NetView.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"
#include "platform/ui/UiObjects.h"
#include "platform/video/VideoPlayer.h"

namespace qb {

namespace {

using namespace widgets;

// The screen is laid out for a portrait phone of this size; other sizes scale with its height
// and width alike.
constexpr Vec2 kReference{1080, 1920};

// Ticket geometry: four columns of seven cells.
constexpr int kColumns = 4;
// buildCells splits the cells into column lists at 7, 14 and 21, written out as numbers, so a
// change here has to be made there too.
constexpr int kRows = 7;
constexpr float kCellW = 235, kCellH = 110, kGap = 12;
// 4 * 235 + 5 * 12 = 1000 units wide, and 7 * 110 + 8 * 12 = 866 high: there is a gap before the
// first cell, after the last one and between neighbours.
constexpr float kTicketW = kColumns * kCellW + (kColumns + 1) * kGap;
constexpr float kTicketH = kRows * kCellH + (kRows + 1) * kGap;
// With the height of 866 the ticket covers 540 to 1406 from the top. The BINGO popup in
// buildBottom starts at 1412, just below it, so moving the ticket means moving that popup as well.
constexpr float kTicketTop = 540;  // from the top of the screen

const Color kGreen = Color::rgba8(64, 176, 104);

// An element placed by its centre, measured from its parent's top edge (x from the centre).
RectTransform& element(App& app, const std::string& name, SceneObject& parent, float x, float yFromTop, float w,
                       float h) {
    // Callers count y downwards while anchored positions count upwards, hence the sign change:
    // yFromTop 92 becomes -92 from the parent's top edge.
    return createElement(app, name, parent, {x, -yFromTop}, {w, h}, {0.5f, 1}, {0.5f, 1});
}

// An element that fills its parent.
RectTransform& stretched(App& app, const std::string& name, SceneObject& parent) {
    // The anchors sit on the parent's corners and the size delta is zero, so the element takes the
    // parent's size and follows it when that changes.
    return createElement(app, name, parent, {0, 0}, {0, 0}, {0, 0}, {1, 1});
}

// Puts a Label on an object that already exists, which lets the looks write on elements that
// buildMovingParts placed earlier; textElement makes the element as well.
Label& text(SceneObject& o, const std::string& value, int size, Color color,
            TextAnchor anchor = TextAnchor::MiddleCenter, FontStyle style = FontStyle::Normal) {
    auto& label = o.add<Label>();
    label.setText(value);
    label.setFontSize(size);
    label.setColor(color);
    label.setAlignment(anchor);
    label.setFontStyle(style);
    // Labels lie over buttons and cells; as raycast targets they would catch the taps meant for
    // what is beneath them.
    label.setRaycastTarget(false);
    return label;
}

Label& textElement(App& app, const std::string& name, SceneObject& parent, float x, float yFromTop, float w, float h,
                   const std::string& value, int size, Color color, TextAnchor anchor = TextAnchor::MiddleCenter,
                   FontStyle style = FontStyle::Normal) {
    return text(element(app, name, parent, x, yFromTop, w, h).object(), value, size, color, anchor, style);
}

// Dresses the "Header" bar that buildMovingParts made, so it has to run after it: the bar and its
// "TotalUserScoreText" child are looked up by name and used without a null check. The music
// button, in contrast, is optional here.
void buildHeader(App& app, SceneObject& canvas, MatchScreen& screen) {
    auto& bar = *canvas.findChild("Header");
    panel(bar, kPanel);
    textElement(app, "UserNameCaption", bar, -340, 40, 340, 40, "PLAYER", 26, kGold, TextAnchor::MiddleLeft);
    screen.userNameText = &textElement(app, "UserNameText", bar, -340, 92, 340, 64, "", 46, Color::white(),
                                       TextAnchor::MiddleLeft, FontStyle::Bold);
    // A player's name is shown literally: with rich text on, a name containing markup would be
    // styled instead of printed.
    screen.userNameText->setRichText(false);
    textElement(app, "RoundsCaption", bar, 0, 40, 300, 40, "ROUND", 26, kGold);
    screen.roundsText = &textElement(app, "NumbersGenerationsText", bar, 0, 92, 300, 64, "", 52, Color::white(),
                                     TextAnchor::MiddleCenter, FontStyle::Bold);
    textElement(app, "ScoreCaption", bar, 400, 40, 200, 40, "SCORE", 26, kGold);
    // Centred on its own box, so that the pop grows it in place.
    screen.scoreText = &text(*bar.findChild("TotalUserScoreText"), "0", 52, Color::white(), TextAnchor::MiddleCenter,
                             FontStyle::Bold);
    screen.playersText = &textElement(app, "UsersInGameText", canvas, -345, 250, 300, 50, "", 34, Color::white());
    if (auto* music = canvas.findDescendant("MusicBtn")) {
        panel(*music->findChild("MusicBtnImg"), Color::white(), 0, true);
        text(stretched(app, "MusicBtnText", *music).object(), "MUSIC", 26, kInk, TextAnchor::MiddleCenter,
             FontStyle::Bold);
    }
}

// Turns the plain timer into a ring. The fill is rounded by 95, half of its 190 size, which makes
// a disc; a 140 wide disc in the background colour then covers its middle and leaves a band 25
// wide. The hole is created after the fill and the text after both, so they are drawn in that
// order.
void buildTimerLooks(App& app, GameUIMngr& ui, MatchScreen& screen) {
    auto& timer = *ui.waitToFindNumberTimerGO;
    auto& bg = *timer.findChild("FilledTimerBg");
    panel(bg, kPanel, 95);
    bg.findChild("FilledTimerImg")->get<Image>()->setCornerRadius(95);
    auto& hole = element(app, "FilledTimerHole", bg, 0, 95, 140, 140).object();
    panel(hole, kNight, 70);
    screen.waitTimer = &timer;
    // The screen keeps the same Image that buildMovingParts set up as a radial fill, so changing
    // its fill amount moves the ring without any further object.
    screen.waitTimerFill = bg.findChild("FilledTimerImg")->get<Image>();
    screen.waitTimerText = &text(stretched(app, "FilledTimerText", timer).object(), "", 56, Color::white(),
                                 TextAnchor::MiddleCenter, FontStyle::Bold);
}

Vec2 cellCentre(int i) {
    // Cells are numbered down each column first. Cell 9 is column 1, row 2, and its centre is x =
    // -500 + 12 + 247 + 117.5 = -123.5 and y = 12 + 2 * 122 + 55 = 311, with x from the ticket's
    // middle and y down from its top.
    const int column = i / kRows, row = i % kRows;
    return {-kTicketW / 2 + kGap + column * (kCellW + kGap) + kCellW / 2, kGap + row * (kCellH + kGap) + kCellH / 2};
}

// Gives the ticket's frame to three objects: the cells' parent, the backs beneath it and the frame
// of the multiplier text. Because they share it, a position inside one of them means the same spot
// on the screen in the others.
void placeTicket(RectTransform& rt) {
    rt.setAnchors({0.5f, 1}, {0.5f, 1});
    rt.setSizeDelta({kTicketW, kTicketH});
    // The position is that of the centre, so half the height is added to the top edge: 540 + 433
    // gives -973.
    rt.setAnchoredPosition({0, -(kTicketTop + kTicketH / 2)});
}

// The ticket's cells: the children of "Numbers" in column order, and nothing else. Each carries
// its image (lit while tapped), its button, the ring shown while collected and its number.
void buildCells(App& app, SceneObject& numbers, GameUIMngr& ui, MatchSceneParts& s) {
    placeTicket(numbers.add<RectTransform>());
    for (int i = 0; i < kColumns * kRows; ++i) {
        const Vec2 c = cellCentre(i);
        // The index runs in the order of cellCentre, and the same order is kept in s.cells, in the
        // column lists and in the cell backs, so index i means the same cell in each of them.
        auto& cell = element(app, "Cell" + std::to_string(i), numbers, c.x, c.y, kCellW, kCellH).object();
        auto& image = cell.add<Image>();
        image.setCornerRadius(18);
        auto& button = cell.add<Button>();
        // The ring is created before the number so that the number is drawn over it. Both are
        // found under the cell by their names.
        auto& circle = element(app, "SelectionCircle", cell, 0, kCellH / 2, 96, 96).object();
        panel(circle, kGreen, 48);
        text(element(app, "Text", cell, 0, kCellH / 2, kCellW, kCellH).object(), "", 60, kInk, TextAnchor::MiddleCenter,
             FontStyle::Bold);
        auto& btn = cell.add<NumBtn>();
        // The starting colour comes from the NumBtn itself, so a fresh cell looks the same as one
        // that has been reset.
        image.setColor(btn.ResetColor());
        button.onClick.addForLife(btn, [b = &btn] { b->PressNum(); });
        s.cells.push_back(&btn);
        // Seven cells go to each list: cell 6 is the last of the first column and cell 7 the first
        // of the second. The lists hold the cell objects, while s.cells holds their NumBtn
        // components.
        auto& lists = i < 7    ? ui.cellsColumnTList_1
                      : i < 14 ? ui.cellsColumnTList_2
                      : i < 21 ? ui.cellsColumnTList_3
                               : ui.cellsColumnTList_4;
        lists.push_back(&cell);
    }
}

// Under the cells: a backing panel per cell (blank cells greyed) and a line per column.
void buildTicketBacks(App& app, SceneObject& canvas, SceneObject& numbers, MatchScreen& screen) {
    auto& backs = app.createObject("TicketBacks", &canvas);
    placeTicket(backs.add<RectTransform>());
    // The backs are created last and would be drawn over the cells. Taking the index of "Numbers"
    // moves that object one place further on, so the cells are drawn on top. The backs have their
    // own parent because "Numbers" may hold nothing but cells.
    backs.setSiblingIndex(numbers.siblingIndex());
    panel(backs, Color::rgba8(70, 86, 150), 24);
    for (int i = 0; i < kColumns * kRows; ++i) {
        const Vec2 c = cellCentre(i);
        auto& back = element(app, "CellBack" + std::to_string(i), backs, c.x, c.y, kCellW, kCellH).object();
        // Pushed in cell order, so cellBacks[i] lies under cells[i]. They start in the blank
        // colour.
        screen.cellBacks.push_back(&panel(back, screen.cellBlank, 18));
    }
    for (int column = 0; column < kColumns; ++column) {
        // This comes to the centre of the column's cells: for column 0, -500 + 6 + 123.5 = -370.5,
        // the same x that cellCentre gives. The line is one gap wider than a cell, so it shows on
        // both sides of it.
        const float x = -kTicketW / 2 + kGap / 2 + column * (kCellW + kGap) + (kCellW + kGap) / 2;
        auto& line = element(app, "LineCollectedColumnImg" + std::to_string(column), backs, x, kTicketH / 2,
                             kCellW + kGap, kTicketH - 4)
                         .object();
        panel(line, Color{kGreen.r, kGreen.g, kGreen.b, 0.55f}, 20);
        line.setActive(false);
        screen.columnLines.push_back(&line);
        // The line goes both to the screen and to the ui, in column order and hidden at first. A
        // match without looks never gets here, so its lineCollectedColumnImgGOArr receives no
        // entries from this builder.
        screen.ui->lineCollectedColumnImgGOArr.push_back(&line);
    }
}

// The scene's clips: silent stand-ins of the right lengths until the game has its sound files.
void buildScreenSounds(SceneObject& canvas, GameUIMngr& ui) {
    // This one source sits on the canvas object itself and so shares its active state: it is off
    // while the match waits inactive.
    ui.audioSource = &canvas.add<AudioSource>();
    ui.countdownSound = AudioClip::silent("countdown", 1);
    ui.btnSound = AudioClip::silent("button", 0.15);
    ui.headRotSound = AudioClip::silent("headRotation", 1.5);
    ui.clockTickSound = AudioClip::silent("clockTick", 1);
    ui.failToSelectNumSound = AudioClip::silent("failToSelectNumber", 0.5);
    ui.notifictnSound = AudioClip::silent("notification", 0.4);
    ui.collectColumnSound = AudioClip::silent("collectColumn", 1.2);
    ui.gameWinSound = AudioClip::silent("gameWin", 2.5);
}

// Needs the music button from buildMovingParts to exist already. The background and button
// channels hang under the managers and are switched on and off with them; the channel for comments
// is a root object and is not.
void buildSoundManager(App& app, SceneObject& managers, SceneObject& canvas) {
    auto& root = app.createObject("SFXManager", &managers);
    auto& sfx = root.add<SFXManager>();
    sfx.bgAudioSource = &app.createObject("BgAudioSource", &root).add<AudioSource>();
    sfx.bgAudioSource->setLoop(true);
    sfx.bgAudioSource->setPlayOnEnable(true);
    // The comments' channel sits on the spoken-comment controller, which runs from the start of
    // the app, before the match's managers wake.
    auto& voices = app.createObject("VoicesCtrl");
    sfx.voicesAudioSource = &voices.add<AudioSource>();
    // The sound manager and the spoken-comment controller share one AudioSource, so a change to
    // its clip or volume by one of them is felt by the other.
    voices.add<VoicesCtrl>().audioSource = sfx.voicesAudioSource;
    sfx.btnsAudioSource = &app.createObject("BtnsAudioSource", &root).add<AudioSource>();
    sfx.quizbgSFX = AudioClip::silent("quizBackground", 120);
    sfx.bonusbgSFX = AudioClip::silent("bonusBackground", 120);
    sfx.scanSFX = AudioClip::silent("scan", 0.8);
    sfx.wrongAnsSFX = AudioClip::silent("wrongAnswer", 0.8);
    sfx.multiplierSFX = AudioClip::silent("multiplier", 0.5);
    sfx.correctAnsSFX = AudioClip::silent("correctAnswer", 0.8);
    sfx.defaultBtnSFX = AudioClip::silent("defaultButton", 0.15);
    sfx.registerBtnSFX = AudioClip::silent("registrationButton", 0.3);
    sfx.musicOnSprite = Sprite::whole(std::make_shared<Texture>(4, 4, kGold));
    sfx.musicOffSprite = Sprite::whole(std::make_shared<Texture>(4, 4, Color::rgba8(120, 120, 130)));
    if (auto* music = canvas.findDescendant("MusicBtn")) {
        sfx.bgMusicChangeBtn_Ingame = music->findChild("MusicBtnImg")->get<Image>();
        // The button belongs to the canvas and the handler calls into the managers' side; passing
        // sfx as the owner ties the handler to the component it calls.
        music->get<Button>()->onClick.addForLife(sfx, [m = &sfx] { m->BgMusicAudioSourceActivationBtn(); });
    }
}

// The robot head: its roll clip ends in FinishHeadRotation; the drawn number is its child.
void buildHead(App& app, SceneObject& canvas, const MatchSceneOptions& o, MatchSceneParts& s, GameUIMngr& ui) {
    auto& headRt = element(app, "HeadImage", canvas, 0, 330, 300, 300);
    auto& head = headRt.object();
    text(element(app, "GeneratedNumberText", head, 0, 190, 260, 150).object(), "", 110, kInk, TextAnchor::MiddleCenter,
         FontStyle::Bold);
    s.head = &head.add<RobotAnimCallback>();
    auto& animator = head.add<Animator>();
    // The clip is filled in completely, with sampler and end callback, before it is moved into the
    // animator; afterwards this local must not be used.
    AnimatorClip roll{"Roll", o.rollSeconds, false, "RotateHead", {}, {}};
    // The head rocks while it rolls and comes to rest upright.
    roll.sample = [rt = &headRt, len = o.rollSeconds](double t) {
        // The sine runs through two full swings. With a length of 2 seconds, t = 0.25 gives phase
        // 0.125 and sin(pi / 2), so 25 degrees; phase 0.375 gives -25 and phase 1 gives 0. The
        // clamp keeps the head upright past the end, and a length of zero goes straight to that
        // rest pose instead of dividing by zero.
        const double phase = len > 0 ? std::min(t / len, 1.0) : 1.0;
        rt->setLocalEulerAngles({0, 0, static_cast<float>(25.0 * std::sin(phase * 4 * 3.14159265358979))});
    };
    roll.onEnd([cb = s.head] { cb->FinishHeadRotation(); });
    animator.addClip(std::move(roll));
    // Left enabled, the animator could start rolling as soon as the scene runs. The same animator
    // is handed to the head callback and to the ui, which can then start and stop it.
    animator.setEnabled(false);
    s.head->myAnimator = &animator;
    ui.robotHeadRotAnimator = &animator;
}

void buildHeadLooks(App& app, SceneObject& head, MatchScreen& screen) {
    panel(head, Color::rgba8(196, 214, 236), 150);
    for (float side : {-1.0f, 1.0f}) {
        auto& eye = element(app, side < 0 ? "EyeLeft" : "EyeRight", head, side * 70, 80, 44, 44).object();
        panel(eye, kInk, 22);
    }
    // The label was made in buildHead, since the number exists without the looks too; here the
    // screen merely gets a pointer to it.
    if (auto* number = head.findChild("GeneratedNumberText")) screen.generatedNumberText = number->get<Label>();
}

// Adds panels and texts to the bottom block and the multiplier from buildMovingParts, and creates
// the BINGO popup, which exists only with the looks.
void buildBottom(App& app, SceneObject& canvas, GameUIMngr& ui, MatchScreen& screen) {
    auto& block = ui.botDataBlockRectT->object();
    panel(block, kPanel, 24);
    textElement(app, "BotBlockTitle", block, -380, 110, 200, 60, "TOP 3", 34, kGold, TextAnchor::MiddleCenter,
                FontStyle::Bold);
    auto& top = *block.findChild("Top3UserNames");
    for (int k = 0; k < 3; ++k) {
        // Names and scores are pushed in step, so topNames[k] and topScores[k] belong to the same
        // place. The object names count from 1, the vectors from 0.
        auto& name = text(*top.findChild("UserName" + std::to_string(k + 1)), "", 36, Color::white(),
                          TextAnchor::MiddleCenter, FontStyle::Bold);
        name.setRichText(false);
        screen.topNames.push_back(&name);
        screen.topScores.push_back(&text(*top.findChild("UserScore" + std::to_string(k + 1)), "", 34, kGold));
    }
    screen.botBlock = &block;

    auto& popup = element(app, "BottomPopupBingo", canvas, 0, 1462, kTicketW, 100).object();
    panel(popup, kGold, 30);
    screen.bingoPopupText = &text(stretched(app, "BottomPopupBingoText", popup).object(), "", 54, kInk,
                                  TextAnchor::MiddleCenter, FontStyle::Bold);
    screen.bingoPopupText->setRichText(false);
    // An inactive object keeps its text, so the popup can be filled before it is shown.
    popup.setActive(false);
    screen.bingoPopup = &popup;

    auto& multiplier = *ui.fastPressMultiplierTextT;
    panel(*multiplier.object().findChild("FastPressMultiplierBg"), kGold, 50);
    screen.multiplierText = &text(*multiplier.object().findChild("FastPressMultiplierLabel"), "", 72, kInk,
                                  TextAnchor::MiddleCenter, FontStyle::Bold);
}

// What moves on the screen, with or without the looks: the window timer's fill, the header's
// score (its pop), the multiplier text over the ticket, the bottom block and the music button.
void buildMovingParts(App& app, SceneObject& canvas, GameUIMngr& ui) {
    // The bar is 150 high and centred at 75, which puts it flush with the top edge of the screen.
    auto& bar = element(app, "Header", canvas, 0, 75, kReference.x, 150).object();
    ui.totalUserScoreTextT = &element(app, "TotalUserScoreText", bar, 400, 92, 200, 64).object();
    auto& music = element(app, "MusicBtn", canvas, -345, 330, 150, 60).object();
    stretched(app, "MusicBtnImg", music).object().add<Image>();
    music.add<Button>();

    auto& timer = element(app, "WaitToFindNumberTimer", canvas, 345, 330, 190, 190).object();
    // The fill is a child of the background so that it is drawn over it. It gets its Image here
    // and not in the looks, because the ui's timer needs something to fill in either case.
    auto& bg = stretched(app, "FilledTimerBg", timer).object();
    auto& fill = stretched(app, "FilledTimerImg", bg).object();
    auto& image = fill.add<Image>();
    image.setColor(kGold);
    image.setRaycastTarget(false);
    image.setType(ImageType::Filled);
    image.setFillMethod(FillMethod::Radial360);
    image.setFillOrigin(2);
    // The timer starts both empty and hidden, so no stale ring shows when it first appears.
    image.setFillAmount(0);
    timer.setActive(false);
    ui.waitToFindNumberTimerGO = &timer;

    // A frame placed like the ticket: the text starts at a cell's anchored position.
    auto& frame = app.createObject("FastPressMultiplierFrame", &canvas);
    placeTicket(frame.add<RectTransform>());
    // The text is anchored to the top centre of its frame, exactly as a cell is to "Numbers", so a
    // cell's anchored position can be used unchanged. It can't be placed under "Numbers" itself,
    // which must contain nothing but cells.
    auto& multiplier = element(app, "FastPressMultiplierText", frame, 0, 0, 200, 100);
    stretched(app, "FastPressMultiplierBg", multiplier.object());
    stretched(app, "FastPressMultiplierLabel", multiplier.object());
    multiplier.object().setActive(false);
    ui.fastPressMultiplierTextT = &multiplier;

    // Anchored at the screen's bottom: up at y 219, down at y -147.
    auto& block = createElement(app, "BotDataBlock", canvas, {0, -147}, {kTicketW, 330}, {0.5f, 0}, {0.5f, 0});
    auto& top = stretched(app, "Top3UserNames", block.object()).object();
    for (int k = 0; k < 3; ++k) {
        // The three places stand at x -150, 100 and 350, which leaves the left end free for the
        // title that buildBottom adds.
        float x = -150 + k * 250;
        element(app, "UserName" + std::to_string(k + 1), top, x, 110, 240, 54);
        element(app, "UserScore" + std::to_string(k + 1), top, x, 165, 240, 50);
    }
    ui.botDataBlockRectT = &block;
}

// A panel over the match screen: a root canvas of its own, drawn after it, so that while hidden
// it costs the screen's per-frame layout nothing.
SceneObject& overlay(App& app, const std::string& name, int sortingOrder) {
    Canvas& c = createCanvas(app, name, kReference, 0.5f);
    // The orders in use are 1 for the question, 2 for the rules, 3 for the star sheet, 4 for BINGO
    // and 5 for the final board. A new overlay needs an order that fits among them: the higher one
    // covers the lower.
    c.setSortingOrder(sortingOrder);
    c.object().setActive(false);
    return c.object();
}

void buildRules(App& app, MatchScreen& screen) {
    auto& root = overlay(app, "GameRulesTutorial", 2);
    auto& rules = element(app, "RulesPanel", root, 0, 1000, 980, 900).object();
    panel(rules, kPaper, 36, true);
    textElement(app, "RulesTitle", rules, 0, 110, 860, 90, "How to play", 64, kInk, TextAnchor::MiddleCenter,
                FontStyle::Bold);
    const std::array<const char*, 4> lines = {
        "The robot draws a number in every round.",
        "Find it on your ticket and tap it before the timer runs out: a quick tap scores more.",
        "Answer the round's question right to collect the cell.",
        "A full column earns a bonus. A full ticket is a BINGO!",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The lines stand at 250, 410, 570 and 730; the last box ends at 800, inside the panel's
        // 900. A fifth line would need a taller panel.
        auto& line = textElement(app, "RulesLine" + std::to_string(i), rules, 0, 250 + static_cast<float>(i) * 160, 860,
                                 140, lines[i], 42, kInk);
        line.setHorizontalOverflow(HorizontalWrap::Wrap);
    }
    screen.rulesPanel = &root;
}

// A picture of one colour, for the answer buttons' states.
SpritePtr solidSprite(Color color) { return Sprite::whole(std::make_shared<Texture>(4, 4, color)); }

// The question screen: the quiz stage's own objects (the screen, the question text and picture,
// the video view, the timer label, the four answer buttons "0" to "3" with their children, the
// progress slots), and with the looks their panels and the values the MatchScreen shows.
void buildQuestion(App& app, const MatchSceneOptions& o, MatchSceneParts& s, MatchScreen* screen) {
    // Everything the quiz reads or switches is made with or without looks; the looks add panels
    // and the MatchScreen's extras. The screen pointer is null exactly when looks are off, because
    // buildLooks, which sets it, has run before this.
    QuizMngr& quiz = *s.quiz;
    SceneObject* rootObj = nullptr;
    if (o.looks) {
        rootObj = &overlay(app, "QuizCanvas", 1);
    } else {
        // Without looks there is no canvas to give the root a size, so it gets the reference size
        // by hand, and it starts hidden just as the overlay does.
        rootObj = &app.createObject("QuizCanvas");
        rootObj->add<RectTransform>().setSizeDelta(kReference);
        rootObj->setActive(false);
    }
    auto& root = *rootObj;
    auto& panelObj = element(app, "QuizPanel", root, 0, 975, 1000, 940).object();
    if (o.looks) panel(panelObj, kPaper, 36, true);

    auto& pictureObj = element(app, "QuestionImage", panelObj, -380, 100, 140, 140).object();
    // The Image is created even without looks, as the quiz holds it as its question picture.
    quiz.questionImage = &panel(pictureObj, Color::white(), 20);
    quiz.questionImage->setPreserveAspect(true);
    quiz.questionImage->setRaycastTarget(false);
    auto& enlarge = pictureObj.add<Button>();
    enlarge.onClick.addForLife(quiz, [q = &quiz] { q->EnlargeQuestionImage(); });
    // The video view takes the picture's place; its frames keep their aspect inside it.
    auto& video = element(app, "QuizVideoViewer", panelObj, -380, 100, 140, 140).object();
    if (o.looks) panel(video, kInk, 20);
    auto& frame = stretched(app, "VideoFrame", video).object().add<Image>();
    frame.setPreserveAspect(true);
    frame.setRaycastTarget(false);
    video.setActive(false);
    quiz.quizVideoViewer = &video;
    // The player hangs under the root and not under the video view, so hiding the view doesn't
    // deactivate the player's object. Its frames reach the view through the target image.
    auto& playerObj = app.createObject("QuizMediaPlayer", &root);
    auto& player = playerObj.add<VideoPlayer>();
    player.setTargetImage(&frame);
    quiz._quizMediaPlayer = &playerObj.add<CheckUpdateVideo>();
    quiz._quizMediaPlayer->thisMediaPlayer = &player;

    auto& timerLabel = textElement(app, "QuestionTimerText", panelObj, 400, 200, 160, 50, "00:00", 38, kInk,
                                   TextAnchor::MiddleRight, FontStyle::Bold);
    // The label, the timer and the quiz are joined here: the timer gets the label and the time
    // allowed for a question, and the quiz gets the timer.
    s.timer->questionTimerText = &timerLabel;
    s.timer->totalQuestionTime = o.questionTime;
    quiz.timerRef = s.timer;

    quiz.questTxtBox = &textElement(app, "QuestTxtBox", panelObj, 0, 312, 920, 175, "", 48, kInk);
    quiz.questTxtBox->setBestFit(true);
    quiz.questTxtBox->setMinSize(28);
    quiz.questTxtBox->setMaxSize(52);

    // The colours come from the MatchScreen when there is one, so that buttons and screen agree;
    // the fixed values serve a match without looks.
    const Color normal = screen ? screen->answerNormal : Color::rgba8(232, 238, 255);
    quiz.correctAnswerHighlightedSprite = solidSprite(screen ? screen->answerRight : kGreen);
    quiz.wrongAnswerHighlightedSprite = solidSprite(screen ? screen->answerWrong : Color::rgba8(228, 96, 96));
    quiz.answerbtnHighlightedSprite = solidSprite(normal);
    quiz.defaultQuestionSprite = solidSprite(Color::rgba8(196, 214, 236));

    auto& holder = element(app, "AnswerButtonHolder", panelObj, 0, 639, 920, 458).object();
    quiz.answerButtonHolder = &holder;
    for (int i = 0; i < 4; ++i) {
        // The object's name is the answer's index, "0" to "3". The centres at 52, 170, 288 and 406
        // with a height of 104 leave gaps of 14 and end at 458, the holder's full height.
        auto& b = element(app, std::to_string(i), holder, 0, 52 + i * 118.0f, 920, 104).object();
        auto normalSprite = solidSprite(normal);
        auto& image = panel(b, Color::white(), 26, true);
        image.setSprite(normalSprite);
        // Filled once per button, so answerbtnNormalSprite[i] goes with answerBtnList[i]. The
        // image's own colour stays white so that it doesn't tint the sprite, and swapping the
        // sprite is enough to change the button's state.
        quiz.answerbtnNormalSprite.push_back(normalSprite);
        auto& button = b.add<Button>();
        // Answers start out disabled, so a tap has no effect until a question opens them.
        button.setEnabled(false);
        auto& circle = element(app, "ImgCircle", b, -395, 52, 80, 80).object();
        if (o.looks) panel(circle, kInk, 40);
        text(stretched(app, "ImgCircleText", circle).object(), std::string(1, static_cast<char>('A' + i)), 46,
             Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold);
        auto& answer = textElement(app, "AnswerText", b, 60, 52, 760, 96, "", 40, kInk, TextAnchor::MiddleLeft);
        answer.setMinSize(20);
        answer.setMaxSize(40);
        for (const char* mark : {"smallTickImg", "smallCrossImg"}) {
            auto& m = element(app, mark, b, 420, 52, 64, 64).object();
            // Character 5 tells the two marks apart: "smallTickImg" has 'T' there and
            // "smallCrossImg" has 'C'. Renaming the marks would upset this choice of colour.
            if (o.looks) panel(m, mark[5] == 'T' ? kGreen : Color::rgba8(196, 48, 48), 32);
            m.setActive(false);
        }
        // The handler passes the button's object rather than an index, so SelectAnswer has to work
        // out which answer was tapped from that object.
        button.onClick.addForLife(quiz, [q = &quiz, obj = &b] { q->SelectAnswer(obj); });
        quiz.answerBtnList.push_back(&b);
        if (screen) screen->answerButtons.push_back(&button);
    }

    auto& slots = element(app, "CategoryProgress", root, 0, 1850, 900, 90).object();
    auto& grid = slots.add<GridLayout>();
    // Seven slots take 7 * 110 + 6 * 20 = 890 units, which just fits the 900 wide strip in one
    // row. The grid places the slots, so they are created without positions.
    grid.setCellSize({110, 90});
    grid.setSpacing({20, 0});
    for (int i = 0; i < 7; ++i) {
        auto& slot = app.createObject("Slot" + std::to_string(i), &slots);
        slot.add<RectTransform>().setSizeDelta({110, 90});
        auto& icon = element(app, "characterImg", slot, -22, 45, 56, 56).object();
        panel(icon, Color::white(), 8).setPreserveAspect(true);
        textElement(app, "questCounterTxt", slot, 30, 45, 50, 56, "0", 36, o.looks ? Color::white() : kInk,
                    TextAnchor::MiddleCenter, FontStyle::Bold);
        slot.setActive(false);
        quiz.catgryProgressImages.push_back(&slot);
    }
    quiz.quizCanvas = &root;

    // What follows is filled by the MatchScreen alone; without looks nothing would drive it.
    if (!screen) return;
    screen->categoryNameText = &textElement(app, "CategoryNameText", panelObj, 80, 70, 720, 70, "", 48, kInk,
                                            TextAnchor::MiddleLeft, FontStyle::Bold);
    auto& bonus = element(app, "BonusQuestionText", panelObj, 80, 140, 720, 50).object();
    text(bonus, "BONUS QUESTION", 34, Color::rgba8(196, 120, 0), TextAnchor::MiddleLeft, FontStyle::Bold);
    bonus.setActive(false);
    screen->bonusQuestionText = &bonus;

    auto& track = element(app, "QuestionTimer", panelObj, -90, 200, 740, 22).object();
    panel(track, Color::rgba8(210, 214, 228), 11);
    auto& fill = stretched(app, "QuestionTimerImg", track).object();
    screen->questionTimerFill = &panel(fill, kGold, 11);
    // The bar shortens by its fill amount while its rectangle keeps the track's full size.
    screen->questionTimerFill->setType(ImageType::Filled);
    screen->questionTimerFill->setFillMethod(FillMethod::Horizontal);
    screen->questionTimerFill->setFillOrigin(0);
    screen->resultText = &textElement(app, "ResultText", panelObj, 0, 902, 920, 56, "", 40, kInk,
                                      TextAnchor::MiddleCenter, FontStyle::Bold);
}

// Builds three full-screen overlays, all hidden, and gives the screen pointers to them and to the
// texts that change. Since their orders rise from 3 to 5, the final board covers the other two if
// they are still up.
void buildEnd(App& app, GameUIMngr& ui, MatchScreen& screen) {
    auto& star = overlay(app, "StarSheet", 3);
    panel(star, Color{kNight.r, kNight.g, kNight.b, 0.85f}, 0, true);
    textElement(app, "StarSheetText", star, 0, 900, 1000, 160, "Match over", 96, kGold, TextAnchor::MiddleCenter,
                FontStyle::Bold);
    screen.starSheet = &star;

    auto& bingo = overlay(app, "BingoAnimationUI", 4);
    panel(bingo, Color{kNight.r, kNight.g, kNight.b, 0.85f}, 0, true);
    auto& card = element(app, "BingoCard", bingo, 0, 960, 940, 560).object();
    panel(card, kGold, 48);
    textElement(app, "BingoTitle", card, 0, 230, 900, 260, "BINGO!", 200, kInk, TextAnchor::MiddleCenter,
                FontStyle::Bold);
    screen.bingoAnimationText =
        &textElement(app, "BingoUserName", card, 0, 440, 900, 100, "", 64, kInk, TextAnchor::MiddleCenter);
    screen.bingoAnimationText->setRichText(false);
    screen.bingoAnimation = &bingo;

    auto& end = overlay(app, "EndSessionUI", 5);
    panel(end, kNight, 0, true);
    textElement(app, "EndTitle", end, 0, 260, 1000, 120, "Final board", 92, kGold, TextAnchor::MiddleCenter,
                FontStyle::Bold);
    screen.endSummaryText = &textElement(app, "EndSummaryText", end, 0, 380, 1000, 70, "", 44, Color::white());
    // Rows, names and scores take their height from this one function, at 560, 750, 940 and 1130,
    // so they stay aligned when the spacing changes.
    auto rowY = [](int k) { return 560 + k * 190.0f; };
    for (int k = 0; k < 4; ++k) {
        auto& row = element(app, "Row" + std::to_string(k), end, 0, rowY(k), 940, 160).object();
        screen.endRows.push_back(&panel(row, screen.rowNormal, 30));
        textElement(app, "Rank", row, -400, 80, 100, 120, std::to_string(k + 1), 72, kGold, TextAnchor::MiddleCenter,
                    FontStyle::Bold);
        row.setActive(false);
    }
    // The rows' names and scores: child k of each holder, placed over row k.
    auto& names = element(app, "MiniLeaderboardNames", end, 0, 0, 0, 0).object();
    auto& scores = element(app, "MiniLeaderboardScores", end, 0, 0, 0, 0).object();
    for (int k = 0; k < 4; ++k) {
        float y = rowY(k);
        screen.endNames.push_back(&textElement(app, std::to_string(k), names, -40, y, 560, 120, "", 58, Color::white(),
                                               TextAnchor::MiddleLeft, FontStyle::Bold));
        screen.endScores.push_back(&textElement(app, std::to_string(k), scores, 300, y, 260, 120, "", 58,
                                                Color::white(), TextAnchor::MiddleRight, FontStyle::Bold));
        screen.endNames.back()->setRichText(false);
        screen.endNames.back()->object().setActive(false);
        screen.endScores.back()->object().setActive(false);
    }
    auto& quit = element(app, "GameQuitBtn", end, 0, 1500, 520, 140).object();
    panel(quit, kGold, 70, true);
    text(stretched(app, "QuitText", quit).object(), "Quit", 60, kInk, TextAnchor::MiddleCenter, FontStyle::Bold);
    // The handler is tied to the ui, which owns the quit action, and not to the overlay that holds
    // the button.
    quit.add<Button>().onClick.addForLife(ui, [u = &ui] { u->QuitGameBtn(); });
    screen.endBoard = &end;
}

// The looks over the match's own objects: the canvas's children end up in drawing order, the
// panels over it are canvases of their own.
void buildLooks(App& app, SceneObject& canvas, SceneObject& numbers, MatchSceneParts& s) {
    // Relies on the parts already being in s: the managers, the loader and the cells are copied
    // into the screen here, so one created later would be missing from it. screen.ui must be set
    // before buildTicketBacks, which writes the column lines through it.
    auto& c = canvas.add<Canvas>();
    c.setReferenceResolution(kReference);
    c.setMatchWidthOrHeight(0.5f);
    auto& screen = canvas.add<MatchScreen>();
    s.screen = &screen;
    screen.game = s.game;
    screen.ui = s.ui;
    screen.quiz = s.quiz;
    screen.score = s.score;
    screen.globals = s.globals;
    screen.loader = s.loader;
    screen.cells.assign(s.cells.begin(), s.cells.end());

    auto& background = stretched(app, "Background", canvas).object();
    panel(background, kNight);
    // The background is added after the match's own objects and would otherwise hide them.
    background.setAsFirstSibling();
    buildTicketBacks(app, canvas, numbers, screen);
    buildHeadLooks(app, s.head->object(), screen);
    buildHeader(app, canvas, screen);
    buildTimerLooks(app, *s.ui, screen);
    buildBottom(app, canvas, *s.ui, screen);
    buildRules(app, screen);
    buildEnd(app, *s.ui, screen);
}

}  // namespace

// The order is fixed by what each step looks up: the ui before the cells, the moving parts before
// the sound manager's button, the managers before the looks, and the looks before the question,
// which takes its colours from the screen.
MatchSceneParts BuildMatchScene(App& app, const MatchSceneOptions& o) {
    App::Scope scope(app);
    MatchSceneParts s;
    // A voice session manager that is already there is kept, so that building the match doesn't
    // set up a second one beside it.
    if (o.withVoice && !VoiceSessionManager::Instance())
        app.createObject("VoiceSessionManager").add<VoiceSessionManager>();

    // The screen's manager comes before the ticket's cells: it hears the bus before they do.
    auto& canvas = app.createObject("MainGameCanvas");
    canvas.add<RectTransform>();
    auto& numbers = app.createObject("Numbers", &canvas);
    s.ui = &canvas.add<GameUIMngr>();
    s.ui->numbersParentT = &numbers;
    buildCells(app, numbers, *s.ui, s);
    buildHead(app, canvas, o, s, *s.ui);
    buildMovingParts(app, canvas, *s.ui);
    buildScreenSounds(canvas, *s.ui);

    auto& managers = app.createObject("MainGameManagers");
    s.globals = &managers.add<Globals>();
    s.score = &managers.add<ScoreCtrl>();
    s.quiz = &managers.add<QuizMngr>();
    s.timer = &managers.add<QuestionTimer>();
    buildSoundManager(app, managers, canvas);
    app.createObject("InternalAdsCtrl", &managers).add<InternalAdsCtrl>();
    // BuildGameScene turns this off because the lobby brings its own ServerManager; s.server then
    // stays null in the returned parts.
    if (o.withServerManager) s.server = &managers.add<ServerManager>();
    // The loader belongs to the content side: awake from the start, so the stored-content reload
    // can hand it the selection while the match still waits for the master.
    s.loader = &app.createObject("QuizLoader").add<QuizLoader>();
    s.loader->categoryTextureRef = QuizLoader::LoadBuiltInPictures(app);
    auto& gameObj = app.createObject("GameMngr", &managers);
    // An id of 0 means no NetView is wanted. Otherwise it is added ahead of GameMngr, so it is
    // already on the object when that component arrives.
    if (o.viewId != 0) gameObj.add<NetView>(o.viewId);
    s.game = &gameObj.add<GameMngr>();
    // BuildGameScene gives the same limit to the lobby's server as maxRounds, so that progress
    // records and played rounds have one bound.
    s.game->maxNumOfNewRanNumGenerations = o.roundLimit;

    if (o.looks) buildLooks(app, canvas, numbers, s);
    buildQuestion(app, o, s, s.screen);
    // Done last, when everything has been built and joined. The loader and the spoken-comment
    // controller are roots of their own and stay active. LoadMatch finds these two objects by
    // name, so the names must agree.
    if (o.startInactive) {
        canvas.setActive(false);
        managers.setActive(false);
    }
    return s;
}

// Collects the parts anew from whatever the App holds, for callers that didn't keep the result of
// BuildMatchScene. In the full game the server found here is the one the lobby built.
MatchSceneParts FindMatchScene(App& app) {
    MatchSceneParts s;
    s.game = app.findComponent<GameMngr>(true);
    s.ui = app.findComponent<GameUIMngr>(true);
    s.quiz = app.findComponent<QuizMngr>(true);
    s.score = app.findComponent<ScoreCtrl>(true);
    s.timer = app.findComponent<QuestionTimer>(true);
    s.globals = app.findComponent<Globals>(true);
    s.loader = app.findComponent<QuizLoader>(true);
    s.server = app.findComponent<ServerManager>(true);
    s.head = app.findComponent<RobotAnimCallback>(true);
    s.screen = app.findComponent<MatchScreen>(true);
    // The cells are taken from the MatchScreen, so the list stays empty for a match built without
    // looks even though its other parts are found.
    if (s.screen) s.cells.assign(s.screen->cells.begin(), s.screen->cells.end());
    return s;
}

void SetMatchContent(const MatchSceneParts& parts, Quiz quiz, std::vector<ScanTexture> categories) {
    // Without a loader the content is dropped and nothing else changes.
    if (!parts.loader) return;
    App::Scope scope(parts.loader->app());
    // Both the questions and the category pictures must be in the loader before
    // ReadDataForScanTexture runs, since it is given just the quiz stage and has to take the
    // content from the loader.
    parts.loader->quiz = std::move(quiz);
    parts.loader->categoryTexture.catgryScanTextureList = std::move(categories);
    // The managers may still wait inactive: the quiz stage is handed over by reference.
    parts.loader->ReadDataForScanTexture(parts.quiz);
}

void LoadMatch(App& app) {
    app.callInto([&] {
        // The names form the outer loop, so the managers are switched on before the canvas
        // whatever the order of the roots. A name that matches no root is passed over.
        for (const char* name : {"MainGameManagers", "MainGameCanvas"})
            for (auto* root : app.roots())
                if (root->name() == name) root->setActive(true);
        // Set after the activation, because Globals sits on "MainGameManagers" and may have no
        // instance before that object is switched on.
        if (auto* g = Globals::Instance()) g->isGameStarted = true;
    });
}

}  // namespace qb
