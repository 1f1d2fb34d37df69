#pragma once
// The room's text chat: connects with the player's realtime nick name when the player joins a
// room, listens on the game-and-campaign channel until the master sends the room's name, then on
// the room channel only, and appends every arriving batch to one log with a sound and a pulse of
// the chat button. A lost connection is tried again every 2 s while the player is in a room.
//
// Error policy: never throws. Calls that need a client or a connection do nothing without one
// (logged); what other players wrote is shown as plain text, never as markup.
#include <memory>
#include <string>
#include <vector>

#include "platform/chat/ChatClient.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"
#include "platform/runtime/Routine.h"

namespace qb {
class AudioClip;
class AudioSource;
class Button;
class InputField;
class Label;
class SceneObject;
}  // namespace qb

class ChatManager : public qb::Component, public qb::ChatListener {
public:
    static ChatManager* Instance();

    // Scene values.
    std::string chatAppId;
    std::string gameNameForRoom;
    qb::Ref<qb::InputField> msgInput;
    qb::Ref<qb::Label> allMsgTxtArea;
    qb::Ref<qb::SceneObject> chatCanvas;
    qb::Ref<qb::SceneObject> msgPanel;
    qb::Ref<qb::SceneObject> closeBtn;
    qb::Ref<qb::SceneObject> openChatBtn;
    std::shared_ptr<qb::AudioClip> notifySound;
    qb::Vec3 chatBtnMinimizedScaled{1, 1, 1};

    // State.
    std::string channelName;
    bool isConnectd = false;
    qb::ChatClient* chatClient() const { return chatClient_.get(); }

    void CanChatWithPlayers();
    void GetConnected();
    void UpdateChannelName(const std::string& name);
    void DisconnectChat();
    void SendMessage();
    void OpenChatMenu();
    void closeChatBtn();
    void ShowHideChatBtn(bool show);
    void HideChatCanvas();

    // The line a batch adds to the log: "name: text, " per message, then a line break. Names
    // are cut at their first "_"; line breaks inside a message become spaces.
    static std::string MessageLine(const std::vector<std::string>& senders, const std::vector<std::string>& messages);
    static std::string DisplayName(const std::string& userId);

    // Listener.
    void onConnected() override;
    void onDisconnected() override;
    void onMessages(const std::string& channel, const std::vector<std::string>& senders,
                    const std::vector<std::string>& messages) override;
    void onUserJoinedChannel(const std::string& channel, const std::string& user) override;
    void onStatusChanged(const std::string& user, int status, bool gotMessage, const std::string& message) override;

protected:
    void onWake() override;
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

private:
    void appendToLog(const std::string& text);
    void NewMessageNotification();
    qb::Routine reconnectLater();

    std::unique_ptr<qb::ChatClient> chatClient_;
    qb::Ref<qb::AudioSource> audioSource_;
    // The channel subscribed last; left when the room channel replaces it.
    std::string subscribed_;
    qb::RoutineHandle reconnect_;
};
