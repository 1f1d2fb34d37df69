#pragma once
// One row of the voice roster: a participant's name and a picture for muted, speaking or
// quiet. Tapping the row mutes the own microphone (the own row) or mutes that participant for
// this player only; while muted, speech changes are dropped.
//
// Error policy: never throws; a row without its scene objects shows nothing.
#include "lobby/VoiceSessionManager.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"
#include "platform/ui/Sprite.h"

namespace qb {
class Image;
class Label;
}  // namespace qb

class RosterItem : public qb::Component {
public:
    std::unique_ptr<qb::Component> cloneComponent() const override { return std::make_unique<RosterItem>(*this); }

    qb::voice::ParticipantPtr Participant;
    qb::Ref<qb::Label> PlayerNameText;
    qb::Ref<qb::Image> ChatStateImage;
    qb::SpritePtr MutedImage, SpeakingImage, NotSpeakingImage;

    void remapReferences(const qb::CloneMap& m) override;
    void SetupRosterItem(const qb::voice::ParticipantPtr& participant);
    bool IsMuted() const { return isMuted_; }
    void SetIsMuted(bool value);
    bool IsSpeaking() const { return isSpeaking_; }
    void SetIsSpeaking(bool value);

protected:
    void onDestroy() override;

private:
    void UpdateChatStateImage();

    qb::Ref<VoiceSessionManager> voice_;
    bool isMuted_ = false;
    bool isSpeaking_ = false;
    qb::Connection click_;
    qb::Connection follow_;
};
