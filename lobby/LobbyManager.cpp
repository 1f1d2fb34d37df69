/*
 * Takes the player from the sign-up form into a room and out again. CreateNewRoom saves the form,
 * sets the nick name, publishes the user and then joins a fitting room from currentRoomsList or
 * creates one; the room callbacks switch the screens and start the countdown, chat and voice.
 * Polling fills the gaps between callbacks: fixed steps drive the form, repeating checks refresh
 * the player rows and the master's buttons, and a frame check watches the connection.
 * regBtnPressed blocks a second submit until the form is shown again.
 */
#include "lobby/LobbyManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "content/GDRPScreenCtrl.h"
#include "content/User.h"
#include "content/UserRegistrationData.h"
#include "lobby/ChatManager.h"
#include "lobby/ClientManager.h"
#include "lobby/VoiceChatManager.h"
#include "lobby/VoiceMatchNetworkManager.h"
#include "lobby/VoiceSessionManager.h"
#include "match/MessageBus.h"
#include "match/QuizMngr.h"
#include "platform/net/Reachability.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toggle.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "presentation/RtlText.h"

namespace {

std::string trim(std::string s) {
    // std::isspace is undefined for negative values, and a UTF-8 byte such as 0xD8 is negative
    // where char is signed, hence the unsigned parameter.
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && space(static_cast<unsigned char>(s.back()))) s.pop_back();
    // A text of nothing but spaces is already empty here, so i stays 0 and the result is empty.
    std::size_t i = 0;
    while (i < s.size() && space(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

void show(qb::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

// The button is asked every fixed step: setting the state it already has would only make every
// control of the App apply its look again.
void setInteractable(qb::Button* b, bool on) {
    if (b && b->interactable() != on) b->setInteractable(on);
}

}  // namespace

LobbyManager* LobbyManager::Instance() { return qb::instanceOf<LobbyManager>(); }

qb::RoomClient& LobbyManager::client() const { return app().service<qb::RoomClient>(); }

void LobbyManager::onWake() {
    qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent);
    app().setRunInBackground(true);
}

void LobbyManager::onStart() {
    tieToLife(client().addListener(*this));
    invokeRepeating("CheckForMasterClient", 1, 2, [this] { CheckForMasterClient(); });
    invokeRepeating("CheckActiveVoiceOnRegistrationForDisabling", 5, 1,
                    [this] { CheckActiveVoiceOnRegistrationForDisabling(); });
}

void LobbyManager::onFrame() {
    if (app().service<qb::Input>().keyDown(qb::Key::Tab)) TabNavBtn();
    // The disconnect watchdog.
    auto& c = client();
    // connectedOnce keeps the watchdog quiet while the first connection is still being made;
    // m_ShowedIfDisconnected then limits it to one popup.
    if (c.isConnected()) connectedOnce = true;
    if (!connectedOnce || c.isConnected() || m_ShowedIfDisconnected) return;
    auto* cm = ClientManager::Instance();
    // Before the match has started the watchdog shows nothing and looks again next frame;
    // onDisconnected covers that time with the same popup.
    if (cm && cm->m_IsGameStarted) {
        m_ShowedIfDisconnected = true;
        app().log().error("the room service is not connected");
        show(disconnectedPopup, true);
        if (c.inRoom()) c.leaveRoom();
    }
}

void LobbyManager::onFixedStep() {
    EnableSubmitButton();
    CheckForAPISubMenu();
}

// --- the sign-up form -------------------------------------------------------------------------

void LobbyManager::TabNavBtn() {
    const std::vector<qb::InputField*> order = {playerNameInput, emailInput, divisionInput};
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!order[i] || !order[i]->isFocused()) continue;
        // The modulo wraps the order: from the division field, index 2, (2 + 1) % 3 gives 0, the
        // name field. If the next field is unset the focus stays where it is, since the return
        // follows either way.
        if (auto* next = order[(i + 1) % order.size()]) next->activate();
        return;
    }
}

bool LobbyManager::ValidateEmailAddress(const std::optional<std::string>& text) {
    if (!text) return false;
    // Checked every fixed step: the answer for an unchanged text is kept.
    if (lastEmailText_ != text) {
        // Text and result are stored together, because HasAllInputFields reads lastEmailResult_
        // directly whenever lastEmailText_ equals the field.
        lastEmailText_ = text;
        lastEmailResult_ = lobby::MatchesEmailPattern(*text);
    }
    return lastEmailResult_;
}

bool LobbyManager::HasAllInputFields() {
    if (!emailInput || emailInput->text().empty()) return false;
    // The kept answer is read without copying the text into an optional every fixed step.
    const std::string& email = emailInput->text();
    // The conditional binds more loosely than the &&, so the kept result is used when a text is
    // stored and equals the field; otherwise ValidateEmailAddress matches the text and stores the
    // new pair.
    const bool valid = lastEmailText_ && *lastEmailText_ == email ? lastEmailResult_ : ValidateEmailAddress(email);
    if (valid) {
        // The activeSelf test keeps this from switching the object again on each fixed step while
        // the state is unchanged.
        if (invalidTxt && invalidTxt->activeSelf()) invalidTxt->setActive(false);
        return playerNameInput && !playerNameInput->text().empty() && divisionInput &&
               !divisionInput->text().empty();
    }
    if (invalidTxt && !invalidTxt->activeSelf()) invalidTxt->setActive(true);
    return false;
}

void LobbyManager::EnableSubmitButton() {
    // Called even after the button was pressed, because it also shows and hides the
    // invalid-address text.
    const bool fields = HasAllInputFields();
    // The consent is looked for only when the rest of the form would let the player submit.
    const GDRPScreenCtrl* consent = fields && !regBtnPressed ? GDRPScreenCtrl::Instance() : nullptr;
    // With regBtnPressed set, consent is null and the button goes off, which is what blocks a
    // second submit while a room is being sought.
    setInteractable(createRoomBtn, consent && consent->isGDRPSelected);
}

void LobbyManager::CheckForAPISubMenu() {
    auto& c = client();
    const bool focused = (playerNameInput && playerNameInput->isFocused()) || (emailInput && emailInput->isFocused()) ||
                         (divisionInput && divisionInput->isFocused());
    // subMenuClosed_ lets the menu be closed once per stay in the form. It is cleared when none of
    // the three fields has the focus, so a menu reopened while a field keeps the focus is left
    // alone.
    if (!focused) subMenuClosed_ = false;
    if (!c.isConnected() || c.inRoom() || !focused || subMenuClosed_) return;
    if (apiSubMenuOpen && apiSubMenuOpen() && closeApiSubMenu) {
        closeApiSubMenu();
        subMenuClosed_ = true;
    }
}

void LobbyManager::CreateNewRoom() {
    // Both refusals come before regBtnPressed is set and before anything is saved, so the player
    // can press the button again straight away.
    if (!app().service<qb::Reachability>().hasNetwork()) {
        ++refusedSubmits;
        app().log().error("Check Your Internet Connection");
        ShowHideInternetConnectionCanvas(true);
        return;
    }
    if (needToCheckAPIData && needToCheckAPIData()) {
        ++refusedSubmits;
        app().log().error("Playable Data missing Alert!");
        ShowDataMissingAlert();
        return;
    }
    regBtnPressed = true;
    m_PlayerName = playerNameInput ? playerNameInput->text() : std::string();
    m_PlayerEmail = emailInput ? emailInput->text() : std::string();
    m_PlayerDivision = divisionInput ? divisionInput->text() : std::string();
    m_PlayerAge = "0";
    SaveNewUserData();
    // The user id is added after "_", and DisplayName cuts it off again for the player list. This
    // has to come before SubmitPlayerData, which reads the nick name back as userInternalName.
    client().setNickName(*m_PlayerName + "_" + client().userId());
    SubmitPlayerData();
    CheckToCreateOrJoinRoom();
}

void LobbyManager::SaveNewUserData() {
    UserRegistrationData form;
    form.userName = m_PlayerName;
    form.userEmail = m_PlayerEmail;
    form.userDivision = m_PlayerDivision;
    auto& prefs = app().service<qb::Preferences>();
    prefs.setText("SavedRegFillData", form.ToJson());
    // CheckIfCanLoadUserRegData takes 0 as no saved form, so the flag is raised with the first
    // save and left alone afterwards.
    if (prefs.getInt("isInitialData") == 0) prefs.setInt("isInitialData", 1);
    prefs.save();
}

void LobbyManager::SubmitPlayerData() {
    auto user = std::make_shared<User>();
    user->username = m_PlayerName;
    user->userInternalName = client().nickName();
    user->userEmail = m_PlayerEmail;
    // std::from_chars leaves age untouched when the text does not start with a number, so 0 stands
    // as the fallback.
    int age = 0;
    if (m_PlayerAge) std::from_chars(m_PlayerAge->data(), m_PlayerAge->data() + m_PlayerAge->size(), age);
    user->userAge = age;
    user->division = m_PlayerDivision;
    // The match's managers wait inactive until the match loads: reach the quiz stage anyway.
    QuizMngr* quiz = QuizMngr::Instance();
    if (!quiz) quiz = app().findComponent<QuizMngr>(true);
    if (quiz) {
        quiz->userDetailsRef = user;
        quiz->SetCatgrySavingDataList();
    }
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::CC_ADD_NEW_USER, RXPayload(user)));
}

void LobbyManager::SetPlayerName(const std::string& name) {
    m_PlayerName = name;
    client().setNickName(name);
}

void LobbyManager::CheckIfCanLoadUserRegData() {
    auto& prefs = app().service<qb::Preferences>();
    if (prefs.getInt("isInitialData") == 0) {
        ShowHideRegFillDataPopup(false);
        return;
    }
    // With the flag set but an empty saved text, the popup is left in whatever state it has.
    if (!prefs.getText("SavedRegFillData").empty()) ShowHideRegFillDataPopup(true);
}

void LobbyManager::ShowHideRegFillDataPopup(bool wanted) {
    const bool busy = updateMenuBusy && updateMenuBusy();
    // A busy update menu turns a request to show into a hide.
    show(registrationDataFillPopup, busy ? false : wanted);
}

void LobbyManager::UserRegistrationDataSelectionBtnClick(bool isExistingUser) {
    ShowHideRegFillDataPopup(false);
    if (!isExistingUser) return;
    auto form = UserRegistrationData::Read(app().service<qb::Preferences>().getText("SavedRegFillData"), &app().log());
    // A saved form that cannot be read leaves the fields as the player has them.
    if (!form.ok()) return;
    if (playerNameInput) playerNameInput->setText(form.value.userName.value_or(""));
    if (emailInput) emailInput->setText(form.value.userEmail.value_or(""));
    if (gdprHolder)
        if (auto* toggle = gdprHolder->getInChildren<qb::Toggle>(true)) toggle->setIsOn(true);
    if (divisionInput) divisionInput->setText(form.value.userDivision.value_or(""));
}

void LobbyManager::ShowHideInternetConnectionCanvas(bool wanted) {
    if (!noInternetPanel) return;
    // When hiding, the panel's inner object is shrunk to nothing first, so the next show starts
    // with it at zero size. Showing does not scale it back here.
    if (!wanted)
        if (auto* first = noInternetPanel->child(0))
            if (auto* pop = first->child(0)) pop->transform().localScale = {0, 0, 0};
    noInternetPanel->setActive(wanted);
}

void LobbyManager::ShowDataMissingAlert() { startRoutine(showForTwoSeconds(dataMissingAlert, false)); }

qb::Routine LobbyManager::showForTwoSeconds(qb::SceneObject* what, bool thenForm) {
    show(what, true);
    co_await qb::waitSeconds(2);
    show(what, false);
    // Used after a failed room entry: ShowRegistrationView clears regBtnPressed, without which
    // EnableSubmitButton would switch the button off again at the next fixed step.
    if (thenForm) {
        ShowRegistrationView();
        if (createRoomBtn) createRoomBtn->setInteractable(true);
    }
}

void LobbyManager::ShowRegistrationView() {
    // The form becomes usable again here. HideRegistrationView leaves the flag set, so the button
    // stays off for as long as the player is in the room.
    regBtnPressed = false;
    show(apiSettingBtn, true);
    show(regInputFieldHolder, true);
    show(gdprHolder, true);
    if (createRoomBtn) createRoomBtn->object().setActive(true);
    show(playersListScreen, false);
}

void LobbyManager::HideRegistrationView() {
    show(apiSettingBtn, false);
    show(regInputFieldHolder, false);
    show(gdprHolder, false);
    if (createRoomBtn) createRoomBtn->object().setActive(false);
}

// --- connection -------------------------------------------------------------------------------

void LobbyManager::ConnectToMasterServer() {
    auto& c = client();
    // Works on a copy, so the scene's appSettings keep their own version and statistics values.
    qb::AppSettings s = appSettings;
    s.lobbyStatistics = true;
    s.appVersion = gameVersion;
    // A second connect while connected is refused by the client and changes nothing.
    c.connect(s);
    c.setKeepAliveInBackground(5.0);
}

qb::Routine LobbyManager::ConnectToMasterIfNotConnected() {
    // Ends at once when already connected; otherwise it goes on until a connection exists, with no
    // limit on the tries.
    while (!client().isConnected()) {
        app().log().warn("the room service is not connected yet; checking again in 0.5 s");
        co_await qb::waitSeconds(0.5);
    }
}

void LobbyManager::CreateConnection() {
    show(waitingForConnection, true);
    if (!client().isConnected()) ConnectToMasterServer();
}

void LobbyManager::onReady() {
    connectedOnce = true;
    show(waitingForConnection, false);
    show(createJoinRoomScreen, true);
    // The && skips joinLobby when the client is in a lobby already; the error is logged when the
    // join is refused on the spot.
    if (!client().inLobby() && !client().joinLobby()) app().log().error("Lobby not joined!");
}

// Replaces the whole list instead of merging, so a room absent from the latest one counts neither
// for joining nor for numbering.
void LobbyManager::onRoomList(const std::vector<qb::RoomInfo>& rooms) { currentRoomsList = rooms; }

// --- rooms ------------------------------------------------------------------------------------

std::string LobbyManager::trimmedCampaign() const { return trim(app().service<qb::Preferences>().getText("SelectedCampaignPrefs")); }

// Reads the digits after the last "_": "Quiz_Spring_12" gives 12, while "Quiz_Spring_" and
// "Quiz_Spring_x" give none. A name without "_" is read as a whole.
std::optional<long> LobbyManager::roomNumber(const std::string& name) {
    const auto cut = name.rfind('_');
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    // The digit test also turns away "-3", which std::from_chars would accept as a number.
    if (last.empty() || !std::all_of(last.begin(), last.end(), [](unsigned char ch) { return std::isdigit(ch); }))
        return std::nullopt;
    long n = 0;
    auto [p, ec] = std::from_chars(last.data(), last.data() + last.size(), n);
    // Digits too large for a long end here as none, so such a room does not disturb the numbering
    // in CreateRoomName.
    if (ec != std::errc() || p != last.data() + last.size()) return std::nullopt;
    return n;
}

// A room of this game and campaign: exactly game "_" campaign "_" number, and (when listed) the
// same campaign id; a longer campaign name that merely contains ours is another campaign.
bool LobbyManager::candidate(const qb::RoomInfo& room) const {
    const std::string prefix = trim(gameNameForRoom) + "_" + trimmedCampaign() + "_";
    // With the prefix "Quiz_Spring_", the name "Quiz_Spring_4" leaves "4". A name equal to the
    // prefix has no number and fails on its length, since the digit test below would pass an empty
    // rest.
    if (room.name.size() <= prefix.size() || room.name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = room.name.substr(prefix.size());
    // This separates longer campaign names: "Quiz_Spring_Two_4" also starts with "Quiz_Spring_"
    // but leaves "Two_4".
    if (!std::all_of(rest.begin(), rest.end(), [](unsigned char ch) { return std::isdigit(ch); })) return false;
    auto it = room.properties.find("campaign");
    if (it == room.properties.end()) return false;
    // std::get_if gives null when the property holds another type than a 64-bit integer, so the id
    // must be written as one, as CreateRoom and onRoomCreated do.
    const auto* id = std::get_if<std::int64_t>(&it->second);
    const int ours = campaignID ? campaignID() : 0;
    return id && *id == ours;
}

void LobbyManager::CheckToCreateOrJoinRoom() {
    if (currentRoomsList.empty()) {
        CreateRoom();
        return;
    }
    for (const auto& room : currentRoomsList) {
        if (!candidate(room)) continue;
        if (!room.open || !room.visible || room.playerCount >= room.maxPlayers) continue;
        // False means the request was not taken, and the next fitting room is tried. After true, a
        // later refusal arrives in onRoomEntryFailed and does not come back to this loop.
        if (client().joinRoom(room.name)) {
            m_CreatedRoomName = room.name;
            return;
        }
    }
    app().log().error(" CheckToCreateOrJoinRoom creating another new room for same game");
    CreateRoom();
}

std::string LobbyManager::CreateRoomName() const {
    long n = 0;
    // Takes the highest number over all listed rooms, those of other games and campaigns included:
    // rooms ending in 3 and 7 give 8, and a list without numbers gives 1.
    for (const auto& room : currentRoomsList)
        if (auto k = roomNumber(room.name)) n = std::max(n, *k);
    return trim(gameNameForRoom) + "_" + trimmedCampaign() + "_" + std::to_string(n + 1);
}

void LobbyManager::CreateRoom() {
    // Checked before anything is sent. The error routine brings the form back after its message,
    // so the player is not left with a dead button.
    if (maxAllowedPlayers < 1 || maxAllowedPlayers > 255) {
        app().log().error("Room Join or Creation Failed!!! maxAllowedPlayers {} is outside 1 to 255",
                          maxAllowedPlayers);
        startRoutine(showForTwoSeconds(errorRoomJoiningMsg, true));
        return;
    }
    qb::RoomOptions options;
    options.visible = true;
    options.maxPlayers = maxAllowedPlayers;
    // Listed with its campaign from its first listing: a room announced without it is passed
    // over by every joiner until the property follows, and they all create rooms of their own.
    options.customProperties = {{"campaign", static_cast<std::int64_t>(campaignID ? campaignID() : 0)}};
    options.lobbyProperties = {"campaign"};
    m_CreatedRoomName = CreateRoomName();
    // Two devices working from the same list arrive at the same name; joining or creating in one
    // call lets the second enter the first one's room instead of failing on a taken name.
    if (!client().joinOrCreateRoom(m_CreatedRoomName, options)) {
        app().log().error("Room Join or Creation Failed!!!");
        startRoutine(showForTwoSeconds(errorRoomJoiningMsg, true));
    }
}

void LobbyManager::onRoomCreated() {
    auto& c = client();
    c.setRoomProperties({{"campaign", static_cast<std::int64_t>(campaignID ? campaignID() : 0)}});
    c.setLobbyProperties({"campaign"});
    HideRegistrationView();
    show(playersListScreen, true);
    // The creator starts with the full wait time, while onRoomEntered asks the master for what is
    // left of it.
    if (auto* cm = ClientManager::Instance()) cm->StartTimerOnClient(cm->playersWaitTimeInRoom);
    if (auto* chat = ChatManager::Instance()) chat->CanChatWithPlayers();
}

void LobbyManager::onRoomEntered() {
    HideRegistrationView();
    show(playersListScreen, true);
    // The name stored at the request is replaced by that of the room actually entered;
    // CreatedRoomNameForVoice builds the voice channel from it.
    if (const auto* room = client().room()) m_CreatedRoomName = room->name();
    UpdateListOfPlayers();
    auto* cm = ClientManager::Instance();
    if (cm) cm->AskMasterClientTimerStatus();
    // Must precede ConnectVoiceChat, which returns early on LoggedIn: a state left over from an
    // earlier room would keep voice from being joined in this one.
    if (auto* voice = VoiceSessionManager::Instance()) voice->LoginState = VoiceLoginState::LoggedOut;
    ConnectVoiceChat();
    if (auto* chat = ChatManager::Instance()) {
        chat->CanChatWithPlayers();
        chat->GetConnected();
        // Asked after the chat has begun to connect, because the answer ends in
        // ChatManager::UpdateChannelName; without a chat there is no use for the name.
        if (cm) cm->AskMasterClientToGiveRoomName();
    }
}

void LobbyManager::onRoomEntryFailed(int code, const std::string& message) {
    app().log().error("joining the room failed ({}): {}", code, message);
    startRoutine(showForTwoSeconds(warningForUsersFull, true));
}

void LobbyManager::onRoomExited() {
    QuizMngr* quiz = QuizMngr::Instance();
    if (!quiz) quiz = app().findComponent<QuizMngr>(true);
    const std::string name = quiz && quiz->userDetailsRef ? quiz->userDetailsRef->username.value_or("") : "";
    app().log().error("//////////////////////// Player Room Left ////////////////////////{}", name);
}

void LobbyManager::onPlayerArrived(const qb::Player&) { UpdateListOfPlayers(); }

// Cuts at the last "_", the one put before the user id, so underscores typed by the player
// survive: "Red_Fox_42" shows as "Red_Fox". A nick name without "_" is shown whole.
std::string LobbyManager::DisplayName(const std::string& nickName) {
    const auto cut = nickName.rfind('_');
    return cut == std::string::npos ? nickName : nickName.substr(0, cut);
}

std::string LobbyManager::CreatedRoomNameForVoice() const {
    // The kept characters alone would give every Cyrillic or Arabic room the same channel: a
    // digest of the whole name keeps rooms apart.
    return qb::voice::voiceChannelName(m_CreatedRoomName);
}

void LobbyManager::UpdateListOfPlayers() {
    if (!playerNamesGridObj || !nameBlockTemplate) {
        CheckForStartBtnActivate();
        return;
    }
    const auto* room = client().room();
    // Outside a room the count is 0, so the second loop below clears the list.
    const std::size_t players = room ? room->players().size() : 0;
    std::size_t rows = playerNamesGridObj->children().size();
    bool changed = false;
    while (rows < players) {
        auto& row = nameBlockTemplate->clone(playerNamesGridObj);
        row.setActive(true);
        row.transform().localScale = {1, 1, 1};
        // A row made after the right-to-left pass gets its own display copy; one cloned with the
        // template would go on showing the template's text.
        if (auto* first = row.child(0))
            if (auto* label = first->get<qb::Label>(); label && rtl::IsArabic(app()))
                if (auto* rtlCtrl = ArabicTranslatorCtrl::Instance()) {
                    // Walks a copy of the child list, because setParent takes children out of the
                    // real one during the loop.
                    for (auto* c : std::vector<qb::SceneObject*>(first->children()))
                        if (rtl::IsCopyName(c->name())) {
                            // Detached at once for the same reason as the surplus rows below:
                            // destroy alone would leave the old copy under the row until the
                            // frame's end.
                            c->setParent(nullptr, false);
                            app().destroy(*c);
                        }
                    rtlCtrl->AttachAutoUpd(*label, false);
                }
        ++rows;
        changed = true;
    }
    while (rows > players) {
        auto* last = playerNamesGridObj->children()[rows - 1];
        last->setParent(nullptr, false);  // out of the count now; destroyed at the frame's end
        app().destroy(*last);
        --rows;
        changed = true;
    }
    // This method runs on a repeating check as well, so size and scroll position are touched just
    // when the number of rows changed; otherwise the player's scrolling would be reset again and
    // again.
    if (changed) {
        if (auto* grid = playerNamesGridObj->get<qb::GridLayout>())
            if (auto* rt = playerNamesGridObj->get<qb::RectTransform>()) {
                // The content grows by a cell and a gap per row: 5 rows with cells 40 high and a
                // spacing of 10 make 250.
                const float h = static_cast<float>(rows) * (grid->cellSize().y + grid->spacing().y);
                rt->setOffsetMin({0, 0});
                rt->setOffsetMax({0, h});
            }
        if (playerNamesGridObj->activeInHierarchy())
            if (auto* scroll = playerNamesGridObj->getInParent<qb::ScrollView>(true))
                scroll->setVerticalNormalizedPosition(1);
    }
    // Names are written again on each pass, since rows are matched to players by index and a
    // departure can move later players up a row.
    for (std::size_t i = 0; i < players && i < playerNamesGridObj->children().size(); ++i) {
        auto* row = playerNamesGridObj->children()[i];
        if (auto* first = row->child(0))
            if (auto* label = first->get<qb::Label>()) label->setText(DisplayName(room->players()[i].nickName));
    }
    CheckForStartBtnActivate();
}

void LobbyManager::CheckForStartBtnActivate() {
    // A started room is closed: its start must not be sent twice.
    const auto* room = client().room();
    const bool on = client().isConnected() && room && room->isOpen();
    for (qb::Button* b : startGameBtn)
        if (b) b->setInteractable(on);
}

void LobbyManager::CheckForMasterClient() {
    const bool master = client().isMasterClient();
    // Visibility follows the master role and is renewed on a timer, because the role can pass to
    // another player. Whether a visible button can be pressed is decided apart from this, in
    // CheckForStartBtnActivate.
    for (qb::Button* b : startGameBtn)
        if (b) b->object().setActive(master);
    UpdateListOfPlayers();
}

void LobbyManager::StartGamePlay() {
    // Closing the room comes before the start message: CheckForStartBtnActivate reads the open
    // state and would otherwise switch the buttons on again at the next refresh.
    client().setRoomOpen(false);
    MessageBus::Publish(app(), std::make_shared<RXMsg>(MSG_ID::CC_LOAD_MAIN_GAME));
    for (qb::Button* b : startGameBtn)
        if (b) b->setInteractable(false);
}

// --- voice ------------------------------------------------------------------------------------

void LobbyManager::ConnectVoiceChat() {
    auto* controls = VoiceChatManager::Instance();
    // A scene without voice controls takes the same way out, and the same log text, as a campaign
    // that does not allow voice.
    if (!controls || !controls->IsVoiceChatAllowedInCampaign()) {
        app().log().error("Voice chat feature not allowed for this campaign!!!");
        return;
    }
    auto* voice = VoiceSessionManager::Instance();
    if (voice && voice->LoginState == VoiceLoginState::LoggedIn) return;
    controls->JoinChatBtnClick(m_PlayerName.value_or(""));
}

void LobbyManager::DisconnectVoiceChat() {
    auto* voice = VoiceSessionManager::Instance();
    if (!voice || voice->LoginState != VoiceLoginState::LoggedIn) return;
    if (auto* controls = VoiceChatManager::Instance()) controls->LogoutOfVoiceService();
}

void LobbyManager::CheckActiveVoiceOnRegistrationForDisabling() {
    auto* voice = VoiceSessionManager::Instance();
    if (!voice || voice->LoginState != VoiceLoginState::LoggedIn) {
        // Not being logged in disarms the check, so a flag left from an earlier departure cannot
        // end a later voice session.
        canCheckVoiceForDisabling = false;
        return;
    }
    // Armed by LeaveRoomAndLobby_RedirectToRegistration for a voice login that outlives the room.
    // While the client is still in a room the flag stays set and the next run looks again.
    if (canCheckVoiceForDisabling && !client().inRoom()) {
        canCheckVoiceForDisabling = false;
        DisconnectVoiceChat();
    }
}

// --- leaving ----------------------------------------------------------------------------------

void LobbyManager::LeaveRoomAndLobby_RedirectToRegistration() {
    DisconnectVoiceChat();
    auto& c = client();
    if (c.inRoom()) c.leaveRoom();
    if (c.inLobby()) c.leaveLobby();
    // Chat, countdown and form are changed only once the client reports both room and lobby as
    // left. If either is still held, the method stops here and a later call has to finish the
    // work.
    if (c.inRoom() || c.inLobby()) return;
    if (auto* chat = ChatManager::Instance()) chat->DisconnectChat();
    if (auto* cm = ClientManager::Instance()) cm->StopTimerOnClient();
    canCheckVoiceForDisabling = true;
    ShowRegistrationView();
}

void LobbyManager::LeaveRoomLobby() {
    if (auto* voice = VoiceSessionManager::Instance()) voice->UninitializeVoiceClient();
    auto& c = client();
    if (c.inLobby()) c.leaveLobby();
    if (c.inRoom()) c.leaveRoom();
}

void LobbyManager::RestartScene() {
    // The first call that finds quitOnce set clears it, so further presses while DisconnectAndLoad
    // is waiting start no second routine.
    if (!quitOnce) return;
    quitOnce = false;
    ++restarts;
    startRoutine(DisconnectAndLoad(false));
}

qb::Routine LobbyManager::DisconnectAndLoad(bool quit) {
    app().log().error("---------------------------------- Trying to leave the room ----------------------------------");
    if (auto* voice = VoiceSessionManager::Instance()) voice->UninitializeVoiceClient();
    // Voice and the peer network object are taken down before the room is left. The wait below has
    // no time limit, and chat is dropped after it, just before the scene is reloaded or the
    // program ends.
    VoiceMatchNetworkManager::DestroyPeerNetworkInstance(app());
    auto& c = client();
    if (c.inRoom()) c.leaveRoom();
    if (c.inLobby()) c.leaveLobby();
    while (c.inRoom()) co_await qb::nextFrame();
    if (auto* chat = ChatManager::Instance()) chat->DisconnectChat();
    if (quit) app().quit();
    else app().reloadScene();
}

void LobbyManager::onDisconnected(qb::DisconnectCause cause) {
    show(waitingForConnection, false);
    show(disconnectedPopup, true);
    app().log().warn("OnDisconnected with reason {}", qb::toString(cause));
    // Tells the watchdog in onFrame that the popup is already up, so it does not report the same
    // loss again.
    m_ShowedIfDisconnected = true;
    if (client().inRoom()) client().leaveRoom();
}

void LobbyManager::ShowRoomConnectionLostPopup() { show(roomConnectionLostPopup, true); }

void LobbyManager::ShowHideExperiencePopup(bool on) { show(headsetExperienceNotePopupGO, on); }
