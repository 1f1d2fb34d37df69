#pragma once
// The lobby singleton: the sign-up form (field checks, submit, the stored form and its offer,
// the player's nick name and record) and the realtime connection on the player's behalf (the
// default lobby and its room list, join-or-create of the room of this game and campaign, the
// player list, the master's start buttons, the start of play, leaving, restarting, and the
// failures of joining and of the connection).
//
// Error policy: service refusals and failures are logged and shown (popups, the form again);
// nothing throws. The content facts the form needs come through the hooks below, so that the
// lobby works before and without the content store's managers.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lobby/EmailAddress.h"
#include "platform/realtime/RoomListener.h"
#include "platform/realtime/RoomTypes.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class Button;
class InputField;
class Label;
class RoomClient;
class SceneObject;
class Toggle;
}  // namespace qb

enum class DistributionModel { B2B = 0, B2C = 1 };

class LobbyManager : public qb::Component, public qb::RoomListener {
public:
    static LobbyManager* Instance();
    static constexpr const char* MatchEmailPattern = lobby::kEmailPattern;

    // Settings.
    std::string gameNameForAPIServer = "Pelv-Tarnvale";
    DistributionModel distributionModel = DistributionModel::B2B;
    std::string gameVersion = "1";
    int maxAllowedPlayers = 100;
    std::string gameNameForRoom = "Pelv-Tarnvale";
    qb::AppSettings appSettings;  // the service's app id and region (from the settings)

    // The content facts the form and the rooms read (wired by the scene; none: not missing,
    // no download, menu closed, campaign id 0).
    std::function<bool()> needToCheckAPIData;
    std::function<bool()> updateMenuBusy;  // a download runs or the update menu is open
    std::function<bool()> apiSubMenuOpen;
    std::function<void()> closeApiSubMenu;
    std::function<int()> campaignID;

    // The sign-up form.
    qb::Ref<qb::InputField> playerNameInput;
    qb::Ref<qb::InputField> emailInput;
    qb::Ref<qb::InputField> divisionInput;
    qb::Ref<qb::SceneObject> gdprHolder;
    qb::Ref<qb::SceneObject> regInputFieldHolder;
    qb::Ref<qb::Button> createRoomBtn;
    qb::Ref<qb::SceneObject> apiSettingBtn;
    qb::Ref<qb::SceneObject> invalidTxt;
    qb::Ref<qb::SceneObject> noInternetPanel;
    qb::Ref<qb::SceneObject> dataMissingAlert;
    qb::Ref<qb::SceneObject> registrationDataFillPopup;
    std::optional<std::string> m_PlayerName, m_PlayerEmail, m_PlayerAge, m_PlayerDivision;
    bool regBtnPressed = false;

    // The rooms.
    qb::Ref<qb::SceneObject> waitingForConnection;
    qb::Ref<qb::SceneObject> createJoinRoomScreen;
    qb::Ref<qb::SceneObject> playersListScreen;
    qb::Ref<qb::SceneObject> roomConnectionLostPopup;
    std::vector<qb::Ref<qb::Button>> startGameBtn;
    qb::Ref<qb::SceneObject> playerNamesGridObj;
    qb::Ref<qb::SceneObject> nameBlockTemplate;
    qb::Ref<qb::SceneObject> warningForUsersFull;
    qb::Ref<qb::SceneObject> errorRoomJoiningMsg;
    qb::Ref<qb::SceneObject> disconnectedPopup;
    qb::Ref<qb::SceneObject> headsetExperienceNotePopupGO;
    std::vector<qb::RoomInfo> currentRoomsList;
    std::string m_CreatedRoomName;
    bool connectedOnce = false;
    bool m_ShowedIfDisconnected = false;
    bool quitOnce = true;
    bool canCheckVoiceForDisabling = false;

    // Diagnostics.
    int restarts = 0;
    int refusedSubmits = 0;

    const std::optional<std::string>& PlayerEmail() const { return m_PlayerEmail; }
    const std::optional<std::string>& PlayerAge() const { return m_PlayerAge; }
    const std::optional<std::string>& PlayerDivision() const { return m_PlayerDivision; }
    const std::string& CreatedRoomName() const { return m_CreatedRoomName; }
    std::string CreatedRoomNameForVoice() const;
    // The part of a nick name shown to players: before its last "_" (the service's id has none).
    static std::string DisplayName(const std::string& nickName);

    // Sign-up.
    void TabNavBtn();
    void EnableSubmitButton();
    bool HasAllInputFields();
    bool ValidateEmailAddress(const std::optional<std::string>& text);
    void CheckForAPISubMenu();
    void CreateNewRoom();
    void SaveNewUserData();
    void SubmitPlayerData();
    void SetPlayerName(const std::string& name);
    void CheckIfCanLoadUserRegData();
    void ShowHideRegFillDataPopup(bool show);
    void UserRegistrationDataSelectionBtnClick(bool isExistingUser);
    void ShowHideInternetConnectionCanvas(bool show);
    void ShowDataMissingAlert();
    void ShowRegistrationView();
    void HideRegistrationView();

    // Connection and rooms.
    void ConnectToMasterServer();
    qb::Routine ConnectToMasterIfNotConnected();
    void CreateConnection();
    void CheckToCreateOrJoinRoom();
    void CreateRoom();
    std::string CreateRoomName() const;
    void UpdateListOfPlayers();
    void CheckForStartBtnActivate();
    void CheckForMasterClient();
    void StartGamePlay();
    void LeaveRoomAndLobby_RedirectToRegistration();
    void LeaveRoomLobby();
    void RestartScene();
    void ShowRoomConnectionLostPopup();
    void ShowHideExperiencePopup(bool show);
    void CheckActiveVoiceOnRegistrationForDisabling();

    // The room service's callbacks.
    void onReady() override;
    void onDisconnected(qb::DisconnectCause cause) override;
    void onRoomCreated() override;
    void onRoomEntered() override;
    void onRoomEntryFailed(int code, const std::string& message) override;
    void onRoomExited() override;
    void onPlayerArrived(const qb::Player& player) override;
    void onRoomList(const std::vector<qb::RoomInfo>& rooms) override;

protected:
    void onWake() override;
    void onStart() override;
    void onFrame() override;
    void onFixedStep() override;

private:
    qb::RoomClient& client() const;
    qb::Routine showForTwoSeconds(qb::SceneObject* what, bool thenForm);
    qb::Routine DisconnectAndLoad(bool quit);
    void ConnectVoiceChat();
    void DisconnectVoiceChat();
    std::string trimmedCampaign() const;
    bool candidate(const qb::RoomInfo& room) const;
    static std::optional<long> roomNumber(const std::string& name);

    std::optional<std::string> lastEmailText_;
    bool lastEmailResult_ = false;
    bool subMenuClosed_ = false;
};
