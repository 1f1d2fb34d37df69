/*
 * Runs the text chat: it connects a client, subscribes a channel, appends what arrives to an
 * on-screen log and draws attention to the open button. GetConnected passes this object to a new
 * client as its listener, and onConnected then subscribes and raises isConnectd, which
 * SendMessage, UpdateChannelName and DisconnectChat check before using the connection. channelName
 * is the channel wanted, while subscribed_ is the last one the client accepted, so the two can
 * differ until the connection is up. A lost connection is retried after a pause, as long as the
 * player is in a room.
 */
#include "lobby/ChatManager.h"

#include <fmt/format.h>

#include "platform/audio/AudioSource.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "platform/text/Text.h"
#include "platform/tween/Tweens.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"

ChatManager* ChatManager::Instance() { return qb::instanceOf<ChatManager>(); }

void ChatManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void ChatManager::onStart() {
    // A game name "quiz" and a stored campaign "math" give "quiz_math"; UpdateChannelName replaces
    // it later.
    channelName = gameNameForRoom + "_" + app().service<qb::Preferences>().getText("SelectedCampaignPrefs");
    // The log holds only plain lines: nothing a player types may turn into markup there.
    if (auto* log = allMsgTxtArea.get()) log->setRichText(false);
    // Returning here also leaves audioSource_ unset, which NewMessageNotification handles by
    // playing no sound.
    if (chatAppId.empty()) {
        app().log().error("No chatapp id provided ");
        return;
    }
    audioSource_ = object().get<qb::AudioSource>();
}

void ChatManager::onFrame() {
    if (chatClient_) chatClient_->service();
}

void ChatManager::onDestroy() {
    if (chatClient_) chatClient_->disconnect();
    chatClient_.reset();
}

// Keeps what stands before the first underscore: "ann_42" gives "ann", "ann" stays whole and "_42"
// gives an empty name.
std::string ChatManager::DisplayName(const std::string& userId) {
    const auto cut = userId.find('_');
    return cut == std::string::npos ? userId : userId.substr(0, cut);
}

namespace {
// Line breaks become spaces, so that one message or name cannot look like several entries in the
// log.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}
}  // namespace

// Joins a batch into one line: senders "ann_1" and "bob_2" with messages "hi" and "yo" give "ann:
// hi, bob: yo, " and a line end. The messages set the count: a missing sender becomes an empty
// name, surplus senders are ignored, and an empty batch yields just the line end.
std::string ChatManager::MessageLine(const std::vector<std::string>& senders, const std::vector<std::string>& messages) {
    std::string line;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const std::string sender = i < senders.size() ? senders[i] : std::string();
        line = fmt::format("{0}{1}: {2}, ", line, oneLine(DisplayName(sender)), oneLine(messages[i]));
    }
    return line + "\n";
}

void ChatManager::appendToLog(const std::string& text) {
    if (auto* log = allMsgTxtArea.get()) log->setText(log->text() + text);
}

void ChatManager::CanChatWithPlayers() { ShowHideChatBtn(true); }

void ChatManager::ShowHideChatBtn(bool show) {
    if (auto* b = openChatBtn.get()) b->setActive(show);
}

void ChatManager::HideChatCanvas() {
    if (auto* c = chatCanvas.get()) c->setActive(false);
}

void ChatManager::OpenChatMenu() {
    if (auto* b = closeBtn.get()) b->setActive(true);
    if (auto* p = msgPanel.get()) p->setActive(true);
}

void ChatManager::closeChatBtn() {
    if (auto* b = closeBtn.get()) b->setActive(false);
    if (auto* p = msgPanel.get()) {
        p->setActive(false);
        // Its pop-in animation grows it again at the next open.
        if (auto* first = p->child(0)) first->transform().localScale = {0, 0, 0};
    }
    ShowHideChatBtn(true);
}

void ChatManager::GetConnected() {
    // An earlier client leaves the service properly before it goes: dropped unannounced, its
    // connection would linger there until its time-out.
    if (chatClient_) {
        chatClient_->disconnect();
        // One more turn by hand, because onFrame can no longer reach this client after the reset.
        chatClient_->service();
        chatClient_.reset();
    }
    // A reconnect still waiting would otherwise replace the new client when its pause ends.
    stopRoutine(reconnect_);
    isConnectd = false;
    subscribed_.clear();
    chatClient_ = std::make_unique<qb::ChatClient>(*this, app());
    // The service gives the chat the room session's identity whatever is asked for here; the
    // online status follows in the connected step, the client refuses one before it.
    chatClient_->connect(chatAppId, "1", app().service<qb::RoomClient>().nickName());
}

void ChatManager::onConnected() {
    isConnectd = true;
    // subscribed_ is set only if the client takes the request, so a later unsubscribe names a
    // channel that was really asked for.
    if (!channelName.empty() && chatClient_->subscribe({channelName})) subscribed_ = channelName;
    chatClient_->setOnlineStatus(qb::ChatStatus::Online, "Connected");
    ShowHideChatBtn(true);
}

// Before the connection is up only the name is stored. Afterwards the old channel is left and the
// new one joined; if the name is unchanged, nothing is left but the subscription is requested
// again.
void ChatManager::UpdateChannelName(const std::string& name) {
    const std::string earlier = subscribed_;
    channelName = name;
    if (!chatClient_ || !isConnectd) {
        // The connected step subscribes the channel named now.
        app().log().info("chat: the room channel {} is subscribed once the chat connects", qb::text::logSafe(name));
        return;
    }
    // The first channel is every room's of this game and campaign: staying in it would bring
    // other rooms' messages into this one.
    if (!earlier.empty() && earlier != name) chatClient_->unsubscribe({earlier});
    if (chatClient_->subscribe({name})) subscribed_ = name;
    chatClient_->setOnlineStatus(qb::ChatStatus::Online, "Connected");
}

void ChatManager::SendMessage() {
    auto* input = msgInput.get();
    if (!input) return;
    // Returning before the field is cleared keeps the typed text, so the player can send it once
    // the chat is connected.
    if (!chatClient_ || !isConnectd) {
        app().log().warn("chat: not connected, the message is not sent");
        return;
    }
    // Shown when the service echoes it, like everybody else's.
    chatClient_->publish(channelName, input->text());
    input->setText("");
}

void ChatManager::onMessages(const std::string& channel, const std::vector<std::string>& senders,
                             const std::vector<std::string>& messages) {
    const std::string line = MessageLine(senders, messages);
    appendToLog(line);
    app().log().info("OnGetMessages: {0} ({1}) > {2}", qb::text::logSafe(channel), messages.size(), qb::text::logSafe(line));
    NewMessageNotification();
}

void ChatManager::NewMessageNotification() {
    if (auto* source = audioSource_.get(); source && notifySound) source->playOneShot(notifySound);
    auto* button = openChatBtn.get();
    if (!button) return;
    const qb::Vec3 rest = chatBtnMinimizedScaled;
    // The animations may outlast the button or its image, so the callbacks hold Refs and look the
    // objects up again, and they capture the resting scale by value because this method has
    // returned by then.
    qb::Ref<qb::SceneObject> btn(*button);
    // Five loops of 0.2 seconds last about one second. Restart begins each loop from the starting
    // scale and ends it at 1.1, so the completion step has to put the resting scale back.
    qb::tween::scaleTo(*button, 1.1f, 0.2f).setLoops(5, qb::LoopType::Restart).onComplete([btn, rest] {
        if (auto* b = btn.get()) b->transform().localScale = rest;
    });
    if (auto* image = button->get<qb::Image>()) {
        qb::Ref<qb::Image> img(*image);
        qb::tween::colorTo(*image, qb::Color{0.97f, 0.78f, 0.78f, 1}, 0.2f).setLoops(5, qb::LoopType::Restart).onComplete([img] {
            if (auto* i = img.get()) i->setColor(qb::Color::white());
        });
    }
}

void ChatManager::onUserJoinedChannel(const std::string&, const std::string& user) { appendToLog(oneLine(user) + " Joined\n"); }

void ChatManager::onStatusChanged(const std::string& user, int status, bool, const std::string&) {
    appendToLog(fmt::format("Status change for: {0} to: {1}", oneLine(user), status) + "\n");
}

void ChatManager::onDisconnected() {
    // Both marks are cleared before anything else, so sending and channel changes stop using the
    // lost connection, and the next onConnected subscribes afresh.
    isConnectd = false;
    subscribed_.clear();
    ShowHideChatBtn(false);
    if (app().service<qb::RoomClient>().inRoom()) {
        // A second disconnect during the pause does not start a second reconnect.
        if (!isRoutineRunning(reconnect_)) reconnect_ = startRoutine(reconnectLater());
    } else {
        app().log().info("chat: disconnected outside a room, no reconnect");
    }
}

qb::Routine ChatManager::reconnectLater() {
    // The pause spaces out the attempts and also lets onDisconnected return before GetConnected
    // destroys the client that reported the loss.
    co_await qb::waitSeconds(2);
    // The player may have left the room meanwhile; outside one the chat stays disconnected.
    if (app().service<qb::RoomClient>().inRoom()) GetConnected();
}

void ChatManager::DisconnectChat() {
    // Comes before the connection check, because a reconnect can be waiting precisely when the
    // chat is not connected.
    stopRoutine(reconnect_);
    if (!chatClient_ || !isConnectd) {
        app().log().info("chat: not connected, nothing to disconnect");
        return;
    }
    app().log().info("chat: disconnecting from {}", qb::text::logSafe(channelName));
    if (!subscribed_.empty()) chatClient_->unsubscribe({subscribed_});
    // The client object stays, so onFrame goes on servicing it; the next GetConnected or onDestroy
    // releases it.
    chatClient_->disconnect();
}
