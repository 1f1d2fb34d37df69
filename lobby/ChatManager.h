#pragma once
// The room's text chat, as far as the lobby and the master-client layer need it: the chat button,
// the connect and disconnect, and the channel the player talks on (the game-and-campaign channel
// until the master sends the room's name). No message is sent or shown yet.
//
// Error policy: none; every call only records the wanted state and logs it.
#include <string>

#include "platform/runtime/Component.h"

class ChatManager : public qb::Component {
public:
    static ChatManager* Instance();

    bool chatButtonShown = false;
    bool connected = false;
    std::string channelName;

    void CanChatWithPlayers(bool show);
    void GetConnected();
    void UpdateChannelName(const std::string& name);
    void DisconnectChat();

protected:
    void onWake() override;
};
