#pragma once
// The room's voice chat controls: logs the player in when the lobby hands over the name, joins
// (or reconnects) the room's voice channel on the logged-in event, owns the microphone and
// speaker toggles with their "On" and "Off" labels, the one-time headset note, the panel
// buttons, the pulse of the text-chat button, the per-campaign switch that hides the voice
// toggles, and the static event the music follows (false while a device is open).
//
// Error policy: never throws; a missing scene object is skipped.
#include <memory>
#include <string>

#include "lobby/VoiceSessionManager.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"

namespace qb {
class AudioClip;
class AudioSource;
class Button;
class SceneObject;
}  // namespace qb

// The device's microphone permission, as a setting: granted unless a setting says otherwise.
struct MicrophonePermission {
    bool granted = true;
    int requests = 0;  // how often the player was asked
    bool check() const { return granted; }
    void request() { ++requests; }
};

class VoiceChatManager : public qb::Component {
public:
    static VoiceChatManager* Instance();
    static inline qb::StaticEvent<struct BackgroundMusicStateChangeTag, bool> changeBackgroundMusicState;

    qb::Ref<qb::SceneObject> LoginGO;
    qb::Ref<qb::Button> LogoutButton;
    qb::Ref<qb::SceneObject> ChatMenu;
    qb::Ref<qb::SceneObject> voiceChatScreen;
    qb::Ref<qb::SceneObject> textChatScreen;
    qb::Ref<qb::Button> voiceChatBtn;
    qb::Ref<qb::Button> textChatBtn;
    qb::Ref<qb::SceneObject> micBtn;
    qb::Ref<qb::SceneObject> speakerBtn;
    bool m_PermissionsDenied = false;
    std::shared_ptr<qb::AudioClip> notifySound;
    bool canShowHeadsetPopup = false;
    qb::Vec3 chatBtnMinimizedScaled{1, 1, 1};

    void JoinChatBtnClick(const std::string& name);
    void LoginToVoiceService(const std::string& displayName);
    void LoginToVoice(const std::string& displayName);
    void JoinGameChannel();
    void LogoutOfVoiceService();
    void DisableMicAndSpeakerBtnUI();
    void MicBtnClick(bool isBtnClick);
    void SpeakerBtnClick(bool isBtnClick);
    void CheckAndNotifyBackgroundSound();
    void TextChatBtnClick();
    void AudioChatBtnClick();
    void CloseChat(const std::string& type);
    void ShowNewMsgNotification();
    bool IsVoiceChatAllowedInCampaign() const;
    void OnUserLoggedIn();
    void OnUserLoggedInLobby();
    void OnUserLoggedOut();
    void OnUserLoggedOutLobby();
    void HideLoginUI();

protected:
    void onWake() override;
    void onDestroy() override;

private:
    void toggle(qb::voice::DeviceSet* devices, qb::SceneObject* btn, bool isBtnClick);
    static void showLabels(qb::SceneObject* btn, bool muted);

    qb::Ref<VoiceSessionManager> voice_;
    qb::Ref<qb::AudioSource> audioSource_;
    qb::Connection loggedIn_;
    qb::Connection loggedOut_;
};
