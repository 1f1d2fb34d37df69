/*
 * Shows one voice participant as a row with a name and a state picture. Setup reads the
 * participant's current state, then follows two sources: clicks toggle the mute, and property
 * changes update the speaking state. Both end in one function that picks the sprite.
 */
#include "lobby/RosterItem.h"

#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

void RosterItem::remapReferences(const qb::CloneMap& m) {
    // Points a cloned row at its own label and image instead of those of the row it was copied
    // from.
    PlayerNameText = m.map(PlayerNameText.get());
    ChatStateImage = m.map(ChatStateImage.get());
}

void RosterItem::SetupRosterItem(const qb::voice::ParticipantPtr& participant) {
    voice_ = VoiceSessionManager::Instance();
    Participant = participant;
    if (!participant) return;
    if (auto* name = PlayerNameText.get()) name->setText(participant->displayName);
    auto* mic = voice_ ? voice_->AudioInputDevices() : nullptr;
    // The player's own mute is read from the microphone, another participant's from the local
    // mute. This comes before the speaking state, which is ignored while muted.
    SetIsMuted(participant->isSelf ? (mic && mic->Muted) : participant->localMute());
    SetIsSpeaking(participant->speechDetected);
    if (auto* button = object().get<qb::Button>()) click_ = button->onClick.addForLife(*this, [this] { SetIsMuted(!isMuted_); });
    follow_ = participant->onPropertyChanged.addForLife(*this, [this](qb::voice::ParticipantProperty what) {
        if (what == qb::voice::ParticipantProperty::SpeechDetected && Participant) SetIsSpeaking(Participant->speechDetected);
    });
}

void RosterItem::onDestroy() {
    click_.disconnect();
    follow_.disconnect();
}

void RosterItem::SetIsMuted(bool value) {
    if (Participant) {
        if (Participant->isSelf) {
            if (auto* mic = voice_ ? voice_->AudioInputDevices() : nullptr) mic->Muted = value;
        } else if (Participant->inAudio) {
            // Silences another participant for this listener only, whereas the branch above mutes
            // the player's own microphone.
            Participant->setLocalMute(value);
        }
    }
    isMuted_ = value;
    UpdateChatStateImage();
}

void RosterItem::SetIsSpeaking(bool value) {
    if (!ChatStateImage || isMuted_) return;
    isSpeaking_ = value;
    UpdateChatStateImage();
}

void RosterItem::UpdateChatStateImage() {
    auto* image = ChatStateImage.get();
    if (!image) return;
    // Muted takes precedence over speaking, so speech never replaces the muted sprite.
    if (isMuted_) {
        image->setSprite(MutedImage);
        image->object().transform().localScale = {1, 1, 1};
    } else if (isSpeaking_) {
        image->setSprite(SpeakingImage);
        image->object().transform().localScale = {1, 1, 1};
    } else {
        image->setSprite(NotSpeakingImage);
    }
}
