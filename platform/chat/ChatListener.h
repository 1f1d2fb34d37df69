#pragma once
// Callbacks of the text-chat client, all raised inside ChatClient::service(). Every operation
// does nothing by default.
#include <string>
#include <vector>

#include <spdlog/common.h>

namespace qb {

enum class ChatState { Disconnected, Connecting, Connected, Disconnecting };
const char* toString(ChatState state);

// Online status values.
struct ChatStatus {
    static constexpr int Offline = 0;
    static constexpr int Invisible = 1;
    static constexpr int Online = 2;
    static constexpr int Away = 3;
};

class ChatListener {
public:
    virtual ~ChatListener() = default;

    // Something the client noticed: a refused request, a bad message from the server.
    virtual void onNotice(spdlog::level::level_enum /*level*/, const std::string& /*text*/) {}
    virtual void onStateChanged(ChatState /*state*/) {}
    virtual void onConnected() {}
    virtual void onDisconnected() {}
    // A batch of messages of one channel, the own ones included, with each message's sender.
    virtual void onMessages(const std::string& /*channel*/, const std::vector<std::string>& /*senders*/,
                            const std::vector<std::string>& /*messages*/) {}
    // partner: the other side of the conversation (the recipient when this user sent it).
    virtual void onPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/, const std::string& /*partner*/) {}
    virtual void onChannelsJoined(const std::vector<std::string>& /*channels*/, const std::vector<bool>& /*results*/) {}
    virtual void onChannelsLeft(const std::vector<std::string>& /*channels*/) {}
    virtual void onStatusChanged(const std::string& /*user*/, int /*status*/, bool /*gotMessage*/, const std::string& /*message*/) {}
    // Another user subscribed to / unsubscribed from a channel this user is in.
    virtual void onUserJoinedChannel(const std::string& /*channel*/, const std::string& /*user*/) {}
    virtual void onUserLeftChannel(const std::string& /*channel*/, const std::string& /*user*/) {}
};

}  // namespace qb
