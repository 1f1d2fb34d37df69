#pragma once
// The client of the text-chat service. Its owner services it every frame; every callback is
// raised inside service(). Requests that cannot be carried out now (a status before the
// connect or after a drop, a publish to a channel never subscribed) are refused harmlessly:
// they return false and are reported through onNotice at the next service.
//
// The service gives the chat the identity of the App's room session: the client shows the
// session's ticket, and the user id given to connect() is only what the owner expects; the
// one the service assigns is userId() once connected.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/chat/ChatListener.h"
#include "platform/realtime/wire/ClientSession.h"

namespace qb {

class App;

class ChatClient {
public:
    using LinkMaker = std::function<std::unique_ptr<wire::ClientLink>()>;

    using TicketSource = std::function<std::string()>;

    // Links and the room session's ticket from app.service<wire::ServiceLinks>(), the App's log.
    ChatClient(ChatListener& listener, App& app);
    ChatClient(ChatListener& listener, std::shared_ptr<spdlog::logger> log, LinkMaker makeLink);
    // Where a standalone client finds the room session's ticket (RoomClient::sessionTicket),
    // read when the link comes up.
    void setSessionTicket(TicketSource source) { ticket_ = std::move(source); }
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    bool connect(const std::string& appId, const std::string& appVersion, const std::string& userId);
    void disconnect();
    void service();

    ChatState state() const { return state_; }
    bool isConnected() const { return state_ == ChatState::Connected; }
    // As given to connect() until connected, then as the service assigned it.
    const std::string& userId() const { return userId_; }
    // The channels the service confirmed, in subscription order.
    const std::vector<std::string>& channels() const { return channels_; }

    bool subscribe(const std::vector<std::string>& channels);
    bool unsubscribe(const std::vector<std::string>& channels);
    bool publish(const std::string& channel, const std::string& message);
    bool sendPrivate(const std::string& user, const std::string& message);
    bool setOnlineStatus(int status, std::optional<std::string> message = std::nullopt);

private:
    bool onMessage(wire::Msg kind, wire::WireReader& r);
    void onClosed(wire::CloseReason why);
    void setState(ChatState s);
    bool refuse(const std::string& text);
    bool requireConnected(const char* what);

    ChatListener& listener_;
    std::shared_ptr<spdlog::logger> log_;
    LinkMaker makeLink_;
    wire::ClientSession session_;
    wire::ClientSession::Handlers handlers_;
    ChatState state_ = ChatState::Disconnected;
    std::string appId_;
    std::string appVersion_;
    std::string userId_;
    TicketSource ticket_;
    std::vector<std::string> channels_;
    std::vector<std::string> requested_;  // subscribed, not yet confirmed
    std::vector<std::pair<spdlog::level::level_enum, std::string>> notices_;
    std::vector<ChatState> pendingStates_;  // changes made outside service(), raised in it
    bool inService_ = false;
    bool reportDisconnect_ = false;
    wire::LifeGuard life_;  // a listener may destroy the client
};

}  // namespace qb
