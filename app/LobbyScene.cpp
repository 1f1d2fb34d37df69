/*
 * Builds the lobby's object tree in code and ties it to the managers that run it. BuildLobbyScene
 * makes the managers first, then the splash, the sign-up screen and the players list, and finally
 * hands pointers to those objects to the managers. FindLobbyScene goes the other way and reads the
 * parts back out of the managers, so it depends on that wiring and on the order of the two buttons
 * in the master's question. WireMatchIntoLobby links the match's objects by name and therefore has
 * to run once both sides exist.
 */
#include "app/LobbyScene.h"

#include "app/ChatScene.h"
#include "app/SceneWidgets.h"

#include "content/GDRPScreenCtrl.h"
#include "lobby/ChatManager.h"
#include "lobby/ClientManager.h"
#include "lobby/LobbyManager.h"
#include "lobby/ServerManager.h"
#include "lobby/SplashLoader.h"
#include "lobby/Timer.h"
#include "lobby/VoiceChatManager.h"
#include "match/SFXManager.h"
#include "platform/realtime/NetView.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiObjects.h"

namespace qb {

namespace {

using namespace widgets;

// The sizes and positions below are in units of this canvas, 1080 wide and 1920 high.
constexpr Vec2 kReference{1080, 1920};

// Anchors at the middle of the parent's top edge. Callers give y downwards, while the layout's own
// y grows upwards, hence the sign change: 400 from the top becomes -400.
RectTransform& element(App& app, const std::string& name, SceneObject& parent, float x, float yFromTop, float w,
                       float h) {
    return createElement(app, name, parent, {x, -yFromTop}, {w, h}, {0.5f, 1}, {0.5f, 1});
}

Label& label(App& app, const std::string& name, SceneObject& parent, float x, float y, float w, float h,
             const std::string& text, int size, Color color) {
    return caption(element(app, name, parent, x, y, w, h).object(), text, size, color);
}

Button& button(App& app, const std::string& name, SceneObject& parent, float x, float y, float w, float h,
               const std::string& text, Color color) {
    auto& rt = element(app, name, parent, x, y, w, h);
    panel(rt.object(), color, h / 2, true);
    auto& b = rt.object().add<Button>();
    // Anchored from corner to corner with no size of its own, so the caption follows the button's
    // size.
    caption(createElement(app, "Text", rt.object(), {0, 0}, {0, 0}, {0, 0}, {1, 1}).object(), text, 48, kInk);
    return b;
}

InputField& field(App& app, const std::string& name, SceneObject& parent, float y, const std::string& hint,
                  ContentType type) {
    auto& rt = element(app, name, parent, 0, y, 900, 120);
    panel(rt.object(), kPaper, 20, true);
    auto& f = rt.object().add<InputField>();
    // Stretched over the field but 40 units narrower: 860 of the field's 900. The placeholder gets
    // the same rectangle, so the hint stands where the typed text will.
    auto& text = createElement(app, "Text", rt.object(), {0, 0}, {-40, 0}, {0, 0}, {1, 1}).object().add<Label>();
    text.setFontSize(46);
    text.setColor(kInk);
    text.setAlignment(TextAnchor::MiddleLeft);
    // Neither label takes the pointer, so a click on the text or the hint reaches the field behind
    // it.
    text.setRaycastTarget(false);
    auto& placeholder =
        createElement(app, "Placeholder", rt.object(), {0, 0}, {-40, 0}, {0, 0}, {1, 1}).object().add<Label>();
    placeholder.setText(hint);
    placeholder.setFontSize(46);
    placeholder.setColor(Color::rgba8(150, 154, 170));
    placeholder.setAlignment(TextAnchor::MiddleLeft);
    placeholder.setRaycastTarget(false);
    f.setTextComponent(&text);
    f.setPlaceholder(&placeholder);
    f.setContentType(type);
    return f;
}

// A higher order is drawn on top: the sign-up screen uses 10, the splash 20 and the
// lost-connection notice 30, so the splash hides the sign-up and the notice covers both.
SceneObject& overlay(App& app, const std::string& name, int sortingOrder) {
    Canvas& c = createCanvas(app, name, kReference, 0.5f);
    c.setSortingOrder(sortingOrder);
    return c.object();
}

// The popup is handed back hidden, and its text is already in place, so showing it takes no more
// than setActive(true).
SceneObject& popup(App& app, const std::string& name, SceneObject& parent, float y, const std::string& text,
                   Color color) {
    auto& rt = element(app, name, parent, 0, y, 940, 160);
    panel(rt.object(), color, 30);
    label(app, "Text", rt.object(), 0, 80, 900, 140, text, 42, kInk);
    rt.object().setActive(false);
    return rt.object();
}

}  // namespace

LobbySceneParts BuildLobbyScene(App& app, const LobbySceneOptions& o) {
    App::Scope scope(app);
    LobbySceneParts s;

    // The managers: their objects come first, so they wake before the screens need them.
    auto& managers = app.createObject("LobbyManagers");
    s.consent = &app.createObject("GDRPScreenCtrl", &managers).add<GDRPScreenCtrl>();
    s.chat = &app.createObject("ChatManager", &managers).add<ChatManager>();
    // Without a chat id of its own, the chat uses the room service's app id.
    s.chat->chatAppId = o.chatAppId.empty() ? o.appSettings.appId : o.chatAppId;
    s.chat->gameNameForRoom = o.gameNameForRoom;
    auto& serverObj = app.createObject("ServerManager", &managers);
    // The view ids are class constants, so each App that builds this scene gives its views the
    // same ids, and a call from one peer can find its counterpart on another.
    auto& serverView = serverObj.add<NetView>(ServerManager::kViewId);
    s.server = &serverObj.add<ServerManager>();
    s.server->sendLinkReport = o.sessionResultLink;
    auto& clientObj = app.createObject("ClientManager", &managers);
    auto& clientView = clientObj.add<NetView>(ClientManager::kViewId);
    s.timer = &clientObj.add<Timer>();
    s.clientManager = &clientObj.add<ClientManager>();
    s.clientManager->playersWaitTimeInRoom = o.playersWaitTimeInRoom;
    // Each manager is given the other's view to call through, which is why the two links are set
    // only after both objects exist.
    s.clientManager->serverRpcView = &serverView;
    s.server->clientRpcView = &clientView;
    auto& lobbyObj = app.createObject("LobbyManager", &managers);
    s.lobby = &lobbyObj.add<LobbyManager>();
    s.lobby->maxAllowedPlayers = o.maxAllowedPlayers;
    s.lobby->gameNameForRoom = o.gameNameForRoom;
    s.lobby->appSettings = o.appSettings;
    LobbyManager& lm = *s.lobby;

    // The splash.
    auto& splash = overlay(app, "SplashCanvas", 20);
    panel(splash, kNight, 0, true);
    // Captions under `looks` are for the eye only. The objects that the managers point to are
    // built regardless, so the lobby's wiring is the same without them.
    if (o.looks) label(app, "Title", splash, 0, 800, 1000, 200, "Quiz Bingo", 140, kGold);
    auto& spinner = element(app, "Loader", splash, 0, 1200, 120, 120).object();
    panel(spinner, kGold, 20);
    spinner.add<LoaderRotation>();
    s.splashCanvas = &splash;

    // The sign-up screen.
    auto& reg = overlay(app, "RegistrationCanvas", 10);
    panel(reg, kNight, 0, true);
    // Stays hidden behind the splash at first; the SplashLoader is given both canvases at the end
    // of this function.
    reg.setActive(false);
    s.registrationCanvas = &reg;
    if (o.looks) label(app, "Title", reg, 0, 200, 1000, 140, "Sign up", 96, kGold);
    auto& fields = element(app, "RegInputFieldHolder", reg, 0, 400, 1000, 600).object();
    // The fields run name, e-mail, division from the top down, the order in which the demo's
    // typing tabs through them.
    s.name = &field(app, "NameInput", fields, 60, "Name", ContentType::Standard);
    s.email = &field(app, "EmailInput", fields, 220, "E-mail", ContentType::EmailAddress);
    s.division = &field(app, "DivisionInput", fields, 380, "Division", ContentType::Standard);
    auto& invalid = label(app, "InvalidEmailText", fields, 0, 300, 900, 40, "This e-mail address is not valid", 32, kRed);
    invalid.object().setActive(false);
    auto& gdpr = element(app, "GDPRHolder", reg, 0, 1080, 900, 100).object();
    auto& tick = element(app, "ConsentToggle", gdpr, -400, 50, 90, 90);
    panel(tick.object(), kPaper, 12, true);
    s.consentToggle = &tick.object().add<Toggle>();
    auto& mark = element(app, "Checkmark", tick.object(), 0, 45, 60, 60).object();
    // The mark is the toggle's graphic, so it shows the state by itself and needs no listener.
    s.consentToggle->setGraphic(&panel(mark, kGold, 8));
    // The lambda holds a raw pointer, so the listener is registered with the very component it
    // calls. Keep the two the same for any listener added here.
    s.consentToggle->onValueChanged.addForLife(*s.consent, [c = s.consent](bool on) { c->SetGDRPCheckMark(on); });
    if (o.looks)
        label(app, "ConsentText", gdpr, 80, 50, 740, 90, "I accept the terms of use and the privacy policy", 34,
              Color::white());
    s.submit = &button(app, "CreateRoomBtn", reg, 0, 1300, 700, 140, "Play", kGold);
    s.submit->onClick.addForLife(lm, [l = &lm] { l->CreateNewRoom(); });
    auto& apiBtn = element(app, "ApiSettingBtn", reg, 440, 80, 120, 120).object();
    panel(apiBtn, kPanel, 60);
    auto& waiting = popup(app, "WaitingForConnection", reg, 1500, "Connecting...", kPaper);
    // Has no size and no panel, so it draws nothing; it is there for the lobby's
    // createJoinRoomScreen pointer.
    auto& joinScreen = element(app, "CreateJoinRoomScreen", reg, 0, 0, 0, 0).object();
    auto& noInternet = element(app, "NoInternetPanel", reg, 0, 1700, 940, 160).object();
    auto& noInternetInner = element(app, "Holder", noInternet, 0, 80, 940, 160).object();
    auto& noInternetPop = popup(app, "Popup", noInternetInner, 80, "No internet connection", kRed);
    // popup() returns a hidden object. Here the message is switched on and its outer panel off, so
    // activating the panel alone is enough to show it.
    noInternetPop.setActive(true);
    noInternet.setActive(false);
    auto& missing = popup(app, "DataMissingAlert", reg, 1700, "The game's content is missing: update it first", kRed);
    auto& offer = popup(app, "RegistrationDataFillPopup", reg, 1500, "Use the details you signed up with last time?",
                        kPaper);
    auto& yes = button(app, "Yes", offer, -200, 200, 300, 100, "Yes", kGold);
    yes.onClick.addForLife(lm, [l = &lm] { l->UserRegistrationDataSelectionBtnClick(true); });
    auto& no = button(app, "No", offer, 200, 200, 300, 100, "No", kGold);
    no.onClick.addForLife(lm, [l = &lm] { l->UserRegistrationDataSelectionBtnClick(false); });
    auto& full = popup(app, "WarningForUsersFull", reg, 1700, "The room is full: try again", kRed);
    auto& joinError = popup(app, "ErrorRoomJoiningMsg", reg, 1700, "The room could not be joined", kRed);

    // The players-list screen.
    auto& list = element(app, "PlayersListScreen", reg, 0, 0, 1080, 1920).object();
    // The list is a child of the sign-up canvas and covers it with its own panel, so it can be
    // seen only while that canvas is active too.
    panel(list, kNight, 0, true);
    list.setActive(false);
    if (o.looks) label(app, "Title", list, 0, 180, 1000, 120, "Waiting for players", 72, kGold);
    s.countdownText = &label(app, "TimerText", list, 0, 320, 400, 120, "", 96, Color::white());
    auto& scrollRt = element(app, "PlayersScroll", list, 0, 440, 900, 900);
    auto& scroll = scrollRt.object().add<ScrollView>();
    scroll.setVertical(true);
    auto& gridRt = createElement(app, "PlayerNamesGrid", scrollRt.object(), {0, 0}, {0, 0}, {0, 0}, {1, 1});
    auto& grid = gridRt.object().add<GridLayout>();
    // A cell is as wide as the scroll area, so the names stack in one column. With 90 for a row
    // and 10 between rows, nine full rows end at 890 of the 900 units.
    grid.setCellSize({900, 90});
    grid.setSpacing({0, 10});
    auto& rowTemplate = element(app, "NameBlockTemplate", list, 0, 0, 900, 90).object();
    panel(rowTemplate, kPanel, 20);
    auto& nameText = element(app, "nameText", rowTemplate, 0, 45, 860, 80).object().add<Label>();
    nameText.setFontSize(44);
    nameText.setColor(Color::white());
    nameText.setAlignment(TextAnchor::MiddleCenter);
    // The template stays hidden and outside the grid, so it never appears as a player's row
    // itself.
    rowTemplate.setActive(false);
    s.startButton = &button(app, "StartGameBtn", list, 0, 1450, 700, 140, "Start now", kGold);
    s.startButton->onClick.addForLife(lm, [l = &lm] { l->StartGamePlay(); });
    s.startButton->object().setActive(false);
    auto& ask = popup(app, "AskStartGame", list, 1650, "Nobody else is coming?", kPaper);
    // "Wait longer" must be created before "Start", with no other button ahead of them under this
    // popup: FindLobbyScene tells the two apart only by their position.
    s.waitMoreButton = &button(app, "WaitMore", ask, -220, 200, 400, 100, "Wait longer", kGold);
    s.startNowButton = &button(app, "StartNow", ask, 220, 200, 400, 100, "Start", kGold);
    auto* cm = s.clientManager;
    // The one handler serves both answers: true asks for more time, false starts the match.
    s.waitMoreButton->onClick.addForLife(*cm, [cm] { cm->WaitMoreOnContinue(true); });
    s.startNowButton->onClick.addForLife(*cm, [cm] { cm->WaitMoreOnContinue(false); });
    auto& disconnected = overlay(app, "DisconnectedPopup", 30);
    panel(disconnected, Color{kNight.r, kNight.g, kNight.b, 0.9f}, 0, true);
    label(app, "Text", disconnected, 0, 900, 1000, 200, "The connection to the game was lost", 56, Color::white());
    disconnected.setActive(false);
    auto& lost = popup(app, "RoomConnectionLostPopup", list, 1700, "The room was lost", kRed);
    auto& headset = popup(app, "HeadsetExperienceNote", list, 1700, "Use a headset for voice chat", kPaper);

    s.name->onEndEdit.addForLife(lm, [l = &lm](const std::string& text) { l->SetPlayerName(text); });
    // The managers know the screens only through these pointers, so an object created above has no
    // effect on the lobby's logic until it is assigned here.
    lm.playerNameInput = s.name;
    lm.emailInput = s.email;
    lm.divisionInput = s.division;
    lm.gdprHolder = &gdpr;
    lm.regInputFieldHolder = &fields;
    lm.createRoomBtn = s.submit;
    lm.apiSettingBtn = &apiBtn;
    lm.invalidTxt = &invalid.object();
    lm.noInternetPanel = &noInternet;
    lm.dataMissingAlert = &missing;
    lm.registrationDataFillPopup = &offer;
    lm.waitingForConnection = &waiting;
    lm.createJoinRoomScreen = &joinScreen;
    lm.playersListScreen = &list;
    lm.roomConnectionLostPopup = &lost;
    // A list with a single button; FindLobbyScene takes its first entry as the start button.
    lm.startGameBtn = {s.startButton};
    lm.playerNamesGridObj = &gridRt.object();
    lm.nameBlockTemplate = &rowTemplate;
    lm.warningForUsersFull = &full;
    lm.errorRoomJoiningMsg = &joinError;
    lm.disconnectedPopup = &disconnected;
    lm.headsetExperienceNotePopupGO = &headset;
    s.timer->timerText = s.countdownText;
    cm->askStartGameGO = &ask;
    cm->registrationCanvasGO = &reg;

    // Made after both canvases, so its two pointers can be set straight away.
    auto& splashObj = app.createObject("SplashLoader", &managers);
    s.splash = &splashObj.add<SplashLoader>();
    s.splash->splashCanvas = &splash;
    s.splash->registrationCanvas = &reg;
    BuildChatScene(app, *s.chat);
    // The chat is always built, the voice scene only when the options enable it.
    if (o.voice.enabled) BuildVoiceScene(app, o.voice);
    return s;
}

// Collects the parts from whatever managers the App has. A part whose manager or pointer is
// missing is left unset, so callers test a part before using it, as the demo's form typing does.
LobbySceneParts FindLobbyScene(App& app) {
    LobbySceneParts s;
    s.lobby = app.findComponent<LobbyManager>(true);
    s.clientManager = app.findComponent<ClientManager>(true);
    s.server = app.findComponent<ServerManager>(true);
    s.timer = app.findComponent<Timer>(true);
    s.chat = app.findComponent<ChatManager>(true);
    s.consent = app.findComponent<GDRPScreenCtrl>(true);
    s.splash = app.findComponent<SplashLoader>(true);
    if (s.splash) {
        s.splashCanvas = s.splash->splashCanvas;
        s.registrationCanvas = s.splash->registrationCanvas;
    }
    if (s.lobby) {
        s.name = s.lobby->playerNameInput;
        s.email = s.lobby->emailInput;
        s.division = s.lobby->divisionInput;
        s.submit = s.lobby->createRoomBtn;
        // The lobby keeps no pointer to the toggle itself, so it is searched for by type below the
        // consent holder.
        if (s.lobby->gdprHolder) s.consentToggle = s.lobby->gdprHolder->getInChildren<Toggle>(true);
        if (!s.lobby->startGameBtn.empty()) s.startButton = s.lobby->startGameBtn.front();
    }
    if (s.timer) s.countdownText = s.timer->timerText;
    if (s.clientManager && s.clientManager->askStartGameGO) {
        auto buttons = s.clientManager->askStartGameGO->getAllInChildren<Button>(true);
        // Relies on the order of creation: [0] is "Wait longer" and [1] is "Start". With fewer
        // than two buttons both stay unset rather than being guessed.
        if (buttons.size() >= 2) s.waitMoreButton = buttons[0], s.startNowButton = buttons[1];
    }
    return s;
}

// Call after the lobby and the match have been built. Without a ClientManager it returns at once,
// and the music is not connected either. The music listener goes to an event of the
// VoiceChatManager class, not of an instance, so it does not depend on the voice scene having been
// built.
void WireMatchIntoLobby(App& app) {
    auto* cm = app.findComponent<ClientManager>(true);
    if (!cm) return;
    // Only top-level objects with exactly these names are linked; one that is renamed or moved
    // below another object leaves its pointer unchanged.
    for (auto* root : app.roots()) {
        if (root->name() == "MainGameManagers") cm->mainGameManagersHolder = root;
        if (root->name() == "MainGameCanvas") cm->mainGameCanvas = root;
    }
    // The music and the spoken comments are quieted while a voice device is open.
    if (auto* sfx = app.findComponent<SFXManager>(true))
        VoiceChatManager::changeBackgroundMusicState.add(*sfx, [sfx](bool on) { sfx->ChangeBackgroundMusicOnOff(on); });
}

}  // namespace qb
