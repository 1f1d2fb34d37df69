#include "lobby/ChatManager.h"

#include "platform/runtime/App.h"

ChatManager* ChatManager::Instance() { return qb::instanceOf<ChatManager>(); }

void ChatManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void ChatManager::CanChatWithPlayers(bool show) { chatButtonShown = show; }

void ChatManager::GetConnected() { connected = true; }

void ChatManager::UpdateChannelName(const std::string& name) {
    channelName = name;
    app().log().info("chat channel: {}", name);
}

void ChatManager::DisconnectChat() {
    connected = false;
    chatButtonShown = false;
}
