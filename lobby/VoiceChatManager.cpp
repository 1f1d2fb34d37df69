/*
 * Turns button clicks and session events into calls on VoiceSessionManager and shows the outcome
 * in scene objects. A login goes from JoinChatBtnClick to LoginToVoice and returns as
 * OnUserLoggedIn, which opens the menu, joins or reconnects the room channel and flips both
 * devices. The mute flags live in the client's device sets, so toggle and
 * CheckAndNotifyBackgroundSound read them afresh. Token replies arrive later and look up this
 * object, the login and the channel again.
 */
#include "lobby/VoiceChatManager.h"

#include "content/UpdateDataParser.h"
#include "lobby/LobbyManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/tween/Tweens.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

using qb::voice::ChannelType;

VoiceChatManager* VoiceChatManager::Instance() { return qb::instanceOf<VoiceChatManager>(); }

void VoiceChatManager::onWake() {
    qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent);
    voice_ = VoiceSessionManager::Instance();
    if (auto* v = voice_.get()) {
        loggedIn_ = v->OnUserLoggedInEvent.addForLife(*this, [this] { OnUserLoggedIn(); });
        loggedOut_ = v->OnUserLoggedOutEvent.addForLife(*this, [this] { OnUserLoggedOut(); });
    }
    audioSource_ = object().get<qb::AudioSource>();
}

void VoiceChatManager::onDestroy() {
    loggedIn_.disconnect();
    loggedOut_.disconnect();
}

// Answers false when the catalogue is missing or empty and when no campaign has the selected name;
// otherwise the first campaign of that name decides.
bool VoiceChatManager::IsVoiceChatAllowedInCampaign() const {
    auto* parser = UpdateDataParser::Instance();
    if (!parser || parser->campaignsUpdateData.campaigns.empty()) return false;
    // Placeholder voice settings leave voice off whatever the catalogue says.
    if (auto* v = voice_.get(); !v || !v->VoiceAvailable()) return false;
    const std::string selected = app().service<qb::Preferences>().getText("SelectedCampaignPrefs");
    for (const auto& c : parser->campaignsUpdateData.campaigns)
        if (c.name == selected) return c.isVoiceChatAvailable;
    return false;
}

void VoiceChatManager::JoinChatBtnClick(const std::string& name) {
    app().log().error("990 JoinChatBtnClick {}", name);
    LoginToVoiceService(name);
}

// The permission steers just the asking, since LoginToVoice runs after each branch.
// m_PermissionsDenied makes every other refused call ask: with the permission withheld from the
// start, three calls in a row bring requests to 1, 1 and 2.
void VoiceChatManager::LoginToVoiceService(const std::string& displayName) {
    auto& permission = app().service<MicrophonePermission>();
    if (permission.check()) {
        app().log().debug("voice: the microphone permission is granted");
    } else if (m_PermissionsDenied) {
        m_PermissionsDenied = false;
        app().log().debug("voice: the microphone permission was asked for last time");
    } else {
        m_PermissionsDenied = true;
        app().log().debug("voice: asking for the microphone permission");
        permission.request();
    }
    LoginToVoice(displayName);
}

void VoiceChatManager::LoginToVoice(const std::string& displayName) {
    app().log().debug("voice: LoginToVoice");
    if (displayName.empty()) {
        app().log().error("Please enter a display name.");
        return;
    }
    if (auto* v = voice_.get()) v->Login(displayName);
}

void VoiceChatManager::OnUserLoggedIn() {
    if (auto* g = LoginGO.get()) g->setActive(false);
    OnUserLoggedInLobby();
    // These calls flip the mute flags and don't set them, so a device ends up muted only if it was
    // open before. Passing false marks them as no player click, which keeps the headset note for
    // the first real one.
    MicBtnClick(false);
    SpeakerBtnClick(false);
    canShowHeadsetPopup = true;
}

void VoiceChatManager::HideLoginUI() {
    if (auto* g = LoginGO.get()) g->setActive(false);
}

namespace {
std::string roomChannel() {
    auto* lobby = LobbyManager::Instance();
    return lobby ? lobby->CreatedRoomNameForVoice() : std::string();
}
}  // namespace

void VoiceChatManager::OnUserLoggedInLobby() {
    auto& log = app().log();
    log.info("OnUserLoggedInLobby 000");
    if (auto* m = ChatMenu.get()) m->setActive(true);
    if (!IsVoiceChatAllowedInCampaign()) {
        if (auto* b = micBtn.get()) b->setActive(false);
        if (auto* b = speakerBtn.get()) b->setActive(false);
    }
    log.info("OnUserLoggedInLobby 111");
    if (auto* b = LogoutButton.get()) {
        b->setInteractable(true);
        b->select();
    }
    const std::string name = roomChannel();
    log.info("LobbyManager.Instance.CreatedRoomName == {}", name);
    auto* v = voice_.get();
    qb::voice::ChannelSession* found = nullptr;
    // The list is empty without a login, so a session found here also means that v and its login
    // exist further down.
    if (v)
        for (auto* ch : v->ActiveChannelList())
            if (ch->channelId().name == name) {
                found = ch;
                break;
            }
    log.info("OnUserLoggedInLobby 222");
    if (!found) {
        log.info("OnUserLoggedInLobby 333");
        JoinGameChannel();
        return;
    }
    log.info("OnUserLoggedInLobby 444");
    auto* login = v->LoginSession();
    qb::Ref<VoiceChatManager> self(*this);
    // The token comes back later, when the login may have been replaced. The captured pointer is
    // therefore compared with the current login before it is used, and the channel is looked up by
    // name again.
    login->requestToken(name, qb::voice::kActionJoin, [self, login, name](std::optional<std::string> token, std::string why) {
        auto* me = self.get();
        auto* ch = me && me->voice_ && me->voice_->LoginSession() == login ? login->findChannel(name) : nullptr;
        if (!ch || !token) {
            if (me) me->app().log().error("voice: the room channel's audio could not be reconnected: {}", why);
            return;
        }
        ch->beginReconnectAudio(*token, [self](const std::optional<std::string>& e) {
            if (auto* m = self.get(); m && !e) m->app().log().info("Now transmitting into lobby channel");
        });
    });
}

void VoiceChatManager::JoinGameChannel() {
    const std::string name = roomChannel();
    app().log().info("voice chat channel name 555 {}", name);
    app().log().info("LobbyManager.Instance.CreatedRoomName == {}", name);
    if (auto* v = voice_.get())
        v->JoinChannel(name, ChannelType::NonPositional, VoiceSessionManager::ChatCapability::TextAndAudio, true);
    app().log().info("voice chat channel name 666");
}

void VoiceChatManager::showLabels(qb::SceneObject* btn, bool muted) {
    if (!btn) return;
    if (auto* off = btn->findChild("Off")) off->setActive(muted);
    if (auto* on = btn->findChild("On")) on->setActive(!muted);
}

// The headset note comes first, so a click uses it up even when there is no device set to flip; a
// null set then leaves labels and music as they are.
void VoiceChatManager::toggle(qb::voice::DeviceSet* devices, qb::SceneObject* btn, bool isBtnClick) {
    if (isBtnClick && canShowHeadsetPopup) {
        if (auto* lobby = LobbyManager::Instance()) lobby->ShowHideExperiencePopup(true);
        canShowHeadsetPopup = false;
    }
    if (!devices) return;
    devices->Muted = !devices->Muted;
    showLabels(btn, devices->Muted);
    CheckAndNotifyBackgroundSound();
}

void VoiceChatManager::MicBtnClick(bool isBtnClick) {
    toggle(voice_ ? voice_->AudioInputDevices() : nullptr, micBtn.get(), isBtnClick);
}

void VoiceChatManager::SpeakerBtnClick(bool isBtnClick) {
    toggle(voice_ ? voice_->AudioOutputDevices() : nullptr, speakerBtn.get(), isBtnClick);
}

// Raises the event only when both device sets exist. A muted microphone with an open speaker gives
// false; both muted gives true.
void VoiceChatManager::CheckAndNotifyBackgroundSound() {
    auto* v = voice_.get();
    auto* in = v ? v->AudioInputDevices() : nullptr;
    auto* out = v ? v->AudioOutputDevices() : nullptr;
    if (!in || !out) return;
    changeBackgroundMusicState.raise(in->Muted && out->Muted);
}

// The channels go before the login, because DisconnectAllChannels finds them through the live
// login session. The button stays off until OnUserLoggedInLobby turns it on again.
void VoiceChatManager::LogoutOfVoiceService() {
    if (auto* b = LogoutButton.get()) b->setInteractable(false);
    if (auto* v = voice_.get()) {
        v->DisconnectAllChannels();
        v->Logout();
    }
    canShowHeadsetPopup = false;
    DisableMicAndSpeakerBtnUI();
}

// Opens both devices again, so that the flips in OnUserLoggedIn mute them at the next login. The
// event is raised with a plain true, because CheckAndNotifyBackgroundSound would now compute false
// from the two open devices.
void VoiceChatManager::DisableMicAndSpeakerBtnUI() {
    auto* v = voice_.get();
    auto* in = v ? v->AudioInputDevices() : nullptr;
    auto* out = v ? v->AudioOutputDevices() : nullptr;
    app().log().error("Input -> {}", in && in->Muted ? "True" : "False");
    app().log().error("Output -> {}", out && out->Muted ? "True" : "False");
    if (in && in->Muted) in->Muted = false;
    if (out && out->Muted) out->Muted = false;
    changeBackgroundMusicState.raise(true);
}

void VoiceChatManager::OnUserLoggedOut() { OnUserLoggedOutLobby(); }

// Also reached without LogoutOfVoiceService: VoiceSessionManager::Login ends an earlier login
// through Logout, which raises the same event.
void VoiceChatManager::OnUserLoggedOutLobby() {
    if (auto* v = voice_.get()) v->DisconnectAllChannels();
    if (auto* m = ChatMenu.get()) m->setActive(false);
}

// Hides the button's whole object, unlike AudioChatBtnClick, which just disables its button;
// CloseChat undoes each in the same way.
void VoiceChatManager::TextChatBtnClick() {
    if (auto* s = textChatScreen.get()) s->setActive(true);
    if (auto* b = textChatBtn.get()) b->object().setActive(false);
}

void VoiceChatManager::AudioChatBtnClick() {
    if (auto* s = voiceChatScreen.get()) s->setActive(true);
    if (auto* b = voiceChatBtn.get()) b->setEnabled(false);
}

void VoiceChatManager::CloseChat(const std::string& type) {
    if (type == "text") {
        if (auto* s = textChatScreen.get()) s->setActive(false);
        if (auto* b = textChatBtn.get()) b->object().setActive(true);
    } else if (type == "voice") {
        if (auto* s = voiceChatScreen.get()) s->setActive(false);
        if (auto* b = voiceChatBtn.get()) b->setEnabled(true);
    }
}

void VoiceChatManager::ShowNewMsgNotification() {
    if (auto* source = audioSource_.get(); source && notifySound) source->playOneShot(notifySound);
    auto* button = textChatBtn.get();
    if (!button) return;
    qb::Ref<qb::SceneObject> obj(button->object());
    // The size to return to comes from the field and not from the button, which may be in the
    // middle of an earlier pulse; reading its scale then could leave it shrunk. Each tween makes
    // five passes of 0.2, 1.0 in all, and its completion handler restores the size or the white
    // colour.
    const qb::Vec3 rest = chatBtnMinimizedScaled;
    qb::tween::scaleTo(button->object(), 0.9f, 0.2f).setLoops(5, qb::LoopType::Restart).onComplete([obj, rest] {
        if (auto* o = obj.get()) o->transform().localScale = rest;
    });
    if (auto* image = button->object().get<qb::Image>()) {
        qb::Ref<qb::Image> img(*image);
        qb::tween::colorTo(*image, qb::Color{0.97f, 0.78f, 0.78f, 1}, 0.2f).setLoops(5, qb::LoopType::Restart).onComplete([img] {
            if (auto* i = img.get()) i->setColor(qb::Color::white());
        });
    }
}
