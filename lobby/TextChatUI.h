#pragma once
// The text panel of the room's voice channel: sends the typed line on the room's channel and
// lists every line received there, status lines ("<Open>", "<Closed>") as hosting notes, own
// lines on the right (scrolled into view), others on the left. Each line also makes the
// text-chat button pulse.
//
// Error policy: never throws; a send without a channel is logged and keeps the typed text.
#include <optional>
#include <string>
#include <vector>

#include "lobby/VoiceSessionManager.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"
#include "platform/runtime/Routine.h"

namespace qb {
class Button;
class InputField;
class Label;
class ScrollView;
}  // namespace qb

struct VoiceTextMessage {
    VoiceTextMessage(std::string sender, std::string text, std::string id)
        : SenderId(std::move(sender)), MessageText(std::move(text)), MessageId(std::move(id)) {}
    std::string SenderId;
    std::string MessageText;
    std::string MessageId;
};

class TextChatUI : public qb::Component {
public:
    static constexpr const char* LobbyChannelName = "lobbyChannel";

    qb::Ref<qb::SceneObject> ChatContentObj;
    qb::Ref<qb::SceneObject> MessageObject;
    qb::Ref<qb::Button> EnterButton;
    qb::Ref<qb::InputField> MessageInputField;

    std::vector<VoiceTextMessage> _lobbyMessages;
    std::vector<qb::Ref<qb::SceneObject>> _messageObjPool;
    std::optional<qb::voice::ChannelId> _lobbyChannelId;

    void SubmitTextToVoiceChannel();
    // The label text of a received line, by the first rule that applies.
    static std::string LineText(const std::string& sender, const qb::voice::TextLine& line, const std::string& time);
    static std::string TimeText(std::int64_t epochMs);

protected:
    void onWake() override;
    void onDestroy() override;

private:
    void onLine(const std::string& sender, const qb::voice::TextLine& line);
    qb::Routine scrollToBottom();

    qb::Ref<VoiceSessionManager> voice_;
    qb::Ref<qb::ScrollView> scroll_;
    std::vector<qb::Connection> handlers_;
};
