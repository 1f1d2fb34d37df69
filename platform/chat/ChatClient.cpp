/*
 * Runs the client side of a text chat over one session. A request checks the state, encodes a
 * record and sends it; what comes back reaches onMessage or onClosed through session_.service(),
 * and these update the channel lists and call the listener. Refusals, and state changes made
 * outside service(), are queued, and service() delivers them before it pumps the session. Because
 * a listener may destroy the client, service(), onClosed and the Welcome case check a LifeGuard
 * scope after a callback before they touch a member again.
 */
#include "platform/chat/ChatClient.h"

#include <algorithm>

#include "platform/realtime/wire/ServiceLinks.h"
#include "platform/realtime/wire/WireText.h"
#include "platform/runtime/App.h"
#include "platform/text/Text.h"

namespace qb {

using namespace qb::wire;

const char* toString(ChatState state) {
    switch (state) {
        case ChatState::Disconnected: return "Disconnected";
        case ChatState::Connecting: return "Connecting";
        case ChatState::Connected: return "Connected";
        case ChatState::Disconnecting: return "Disconnecting";
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new state is left out.
    return "Unknown";
}

// Both lambdas hold a reference to the App and look the service up at each call, so the App must
// outlive the client.
ChatClient::ChatClient(ChatListener& listener, App& app)
    : ChatClient(listener, app.logger(), [&app] { return app.service<ServiceLinks>().make(Service::Chat); }) {
    ticket_ = [&app] { return app.service<ServiceLinks>().sessionTicket; };
}

// log_ is declared before session_ and so is already set when session_ takes it; the parameter is
// moved from by then. The handlers capture this, so the client must stay at one address.
ChatClient::ChatClient(ChatListener& listener, std::shared_ptr<spdlog::logger> log, LinkMaker makeLink)
    : listener_(listener), log_(std::move(log)), makeLink_(std::move(makeLink)), session_(log_, "chat client") {
    handlers_.message = [this](Msg kind, WireReader& r) { return onMessage(kind, r); };
    handlers_.closed = [this](CloseReason why) { onClosed(why); };
}

ChatClient::~ChatClient() = default;

// Returns false so that a caller can refuse and return in one statement. The notice is queued even
// when the request comes from inside a callback.
bool ChatClient::refuse(const std::string& text) {
    log_->warn("chat client: {}", text);
    notices_.emplace_back(spdlog::level::warn, text);
    return false;
}

bool ChatClient::requireConnected(const char* what) {
    if (state_ == ChatState::Connected) return true;
    return refuse(std::string(what) + " refused, the chat is " + toString(state_));
}

// state_ changes before the callback, so a listener that asks state() sees the new value. Every
// change is queued, not just the last: connect() and then disconnect() before the link is up gives
// Connecting, then Disconnected at the next service.
void ChatClient::setState(ChatState s) {
    if (state_ == s) return;
    state_ = s;
    // Changes made by a request wait for the next service, like every other callback.
    if (inService_) listener_.onStateChanged(s);
    else pendingStates_.push_back(s);
}

bool ChatClient::connect(const std::string& appId, const std::string& appVersion, const std::string& userId) {
    if (state_ != ChatState::Disconnected) return refuse(std::string("connect refused, the chat is ") + toString(state_));
    if (!isValidName(appId, kMaxName) || !isValidName(appVersion, kMaxName))
        return refuse("connect refused, app id and app version must be names of at most 128 bytes");
    if (!isValidName(userId, kMaxName)) return refuse("connect refused, the user id must be a name of at most 128 bytes");
    appId_ = appId;
    appVersion_ = appVersion;
    userId_ = userId;
    // Both lists describe one connection. onClosed empties them too, but the abandon path in
    // disconnect() does not.
    channels_.clear();
    requested_.clear();
    // The Hello is built from the stored members because the builder runs when the link comes up,
    // when the caller's arguments may be gone.
    session_.start(makeLink_, [this] {
        Hello h;
        h.service = Service::Chat;
        h.appId = appId_;
        h.appVersion = appVersion_;
        h.name = userId_;
        if (ticket_) h.ticket = ticket_();
        if (h.ticket.empty()) log_->warn("chat client: no room session to take the identity of; the service will refuse");
        return h;
    });
    setState(ChatState::Connecting);
    return true;
}

void ChatClient::disconnect() {
    if (state_ == ChatState::Disconnected || state_ == ChatState::Disconnecting) return;
    // With no link there is no close to wait for, so the state goes straight to Disconnected and
    // the flag leaves onDisconnected to service().
    if (!session_.linkUp()) {
        session_.abandon();
        setState(ChatState::Disconnected);
        reportDisconnect_ = true;
        return;
    }
    // This state lasts until the session reports the close and onClosed sets Disconnected.
    setState(ChatState::Disconnecting);
    session_.close();
}

void ChatClient::service() {
    wire::LifeGuard::Scope alive(life_);
    inService_ = true;
    auto states = std::move(pendingStates_);
    // A moved-from vector has no specified content, so it is emptied explicitly.
    pendingStates_.clear();
    for (ChatState s : states) {
        listener_.onStateChanged(s);
        if (alive.gone()) return;
    }
    // The loop runs over a local list because a listener may make a request that is refused, which
    // appends to notices_. That new notice waits for the next service.
    auto notices = std::move(notices_);
    notices_.clear();
    for (auto& [level, text] : notices) {
        listener_.onNotice(level, text);
        if (alive.gone()) return;
    }
    if (reportDisconnect_) {
        // Cleared before the callback, since the client may no longer exist after it.
        reportDisconnect_ = false;
        listener_.onDisconnected();
        if (alive.gone()) return;
    }
    session_.service(handlers_);
    if (!alive.gone()) inService_ = false;
}

// The lists are emptied first, so channels() is already empty in both callbacks. onStateChanged
// comes before onDisconnected.
void ChatClient::onClosed(CloseReason why) {
    log_->info("chat client: disconnected ({})", toString(why));
    channels_.clear();
    requested_.clear();
    wire::LifeGuard::Scope alive(life_);
    setState(ChatState::Disconnected);
    if (!alive.gone()) listener_.onDisconnected();
}

// All or nothing: one invalid name refuses the whole request, and nothing is sent or recorded.
bool ChatClient::subscribe(const std::vector<std::string>& channels) {
    if (!requireConnected("subscribe")) return false;
    NamesRecord m;
    for (const auto& c : channels) {
        if (!isValidName(c, kMaxName)) return refuse("subscribe refused, '" + text::logSafe(c) + "' is not a channel name");
        m.names.push_back(c);
    }
    if (m.names.empty()) return refuse("subscribe refused, no channel given");
    Bytes out = encode(Msg::Subscribe, m);
    if (out.empty()) return refuse("subscribe refused, too many channels in one request");
    if (!session_.send(out)) return false;
    // Recorded only once the send has succeeded, so publish() accepts these channels before the
    // service confirms them. A name given twice is recorded once.
    for (const auto& c : channels)
        if (std::find(requested_.begin(), requested_.end(), c) == requested_.end()) requested_.push_back(c);
    return true;
}

// Unlike subscribe(), this skips invalid names and refuses only when no valid one is left.
bool ChatClient::unsubscribe(const std::vector<std::string>& channels) {
    if (!requireConnected("unsubscribe")) return false;
    NamesRecord m;
    for (const auto& c : channels)
        if (isValidName(c, kMaxName)) m.names.push_back(c);
    if (m.names.empty()) return refuse("unsubscribe refused, no channel given");
    Bytes out = encode(Msg::Unsubscribe, m);
    if (out.empty()) return refuse("unsubscribe refused, too many channels in one request");
    // Only unconfirmed names go now. A confirmed channel stays in channels_, and open to
    // publish(), until the Unsubscribed message arrives.
    for (const auto& c : m.names) std::erase(requested_, c);
    return session_.send(out);
}

bool ChatClient::publish(const std::string& channel, const std::string& message) {
    if (!requireConnected("publish")) return false;
    const bool known = std::find(channels_.begin(), channels_.end(), channel) != channels_.end() ||
                       std::find(requested_.begin(), requested_.end(), channel) != requested_.end();
    if (!known) return refuse("publish refused, not subscribed to '" + text::logSafe(channel) + "'");
    Bytes out = encode(PublishRecord{channel, message});
    if (out.empty()) return refuse("publish refused, the message is over " + std::to_string(kMaxChatText) + " bytes or not UTF-8");
    return session_.send(out);
}

bool ChatClient::sendPrivate(const std::string& user, const std::string& message) {
    if (!requireConnected("private message")) return false;
    if (!isValidName(user, kMaxName)) return refuse("private message refused, '" + text::logSafe(user) + "' is not a user id");
    Bytes out = encode(Msg::SendPrivate, PrivateRecord{user, {}, message});
    if (out.empty()) return refuse("private message refused, the message is over " + std::to_string(kMaxChatText) + " bytes or not UTF-8");
    return session_.send(out);
}

bool ChatClient::setOnlineStatus(int status, std::optional<std::string> message) {
    if (!requireConnected("online status")) return false;
    StatusRecord m;
    m.status = status;
    // Sent separately so that no message and an empty message stay distinct.
    m.hasMessage = message.has_value();
    if (message) m.message = *message;
    Bytes out = encode(Msg::SetStatus, m);
    if (out.empty()) return refuse("online status refused, the message is over " + std::to_string(kMaxStatusText) + " bytes");
    return session_.send(out);
}

// Returns false for a message that does not decode, comes in the wrong state or has an unexpected
// kind. Each record is a local, so the references passed to the listener stay valid even if it
// destroys the client.
bool ChatClient::onMessage(Msg kind, WireReader& r) {
    switch (kind) {
        case Msg::Welcome: {
            Welcome m;
            if (!decode(r, m)) return false;
            // A Welcome counts only while connecting; a second one, or one that arrives during a
            // disconnect, is rejected before it can change userId_.
            if (state_ != ChatState::Connecting) return false;
            if (!isValidName(m.userId, kMaxName)) {
                r.fail("user id is not a name");
                return false;
            }
            if (m.userId != userId_) log_->info("chat client: the service assigned user id {} (asked for {})", text::logSafe(m.userId), text::logSafe(userId_));
            // The assigned id replaces the requested one before any callback, and PrivateDelivery
            // later compares senders with it.
            userId_ = m.userId;
            log_->info("chat client: connected as {}", text::logSafe(userId_));
            wire::LifeGuard::Scope alive(life_);
            setState(ChatState::Connected);
            if (!alive.gone()) listener_.onConnected();
            return true;
        }
        case Msg::Refused: {
            Refused m;
            if (!decode(r, m)) return false;
            log_->error("chat client: the service refused the connection: {}", text::logSafe(m.message));
            // The state is left alone here; onClosed changes it when the session ends. The
            // listener gets the raw text, only the log gets the logSafe form.
            listener_.onNotice(spdlog::level::err, "refused: " + m.message);
            return true;
        }
        case Msg::OpFailed: {
            OpFailed m;
            if (!decode(r, m)) return false;
            log_->warn("chat client: {} failed: {}", toString(m.op), text::logSafe(m.message));
            listener_.onNotice(spdlog::level::warn, m.message);
            return true;
        }
        case Msg::Subscribed: {
            SubscribedRecord m;
            if (!decode(r, m)) return false;
            for (std::size_t i = 0; i < m.channels.size(); ++i) {
                // An answered name stops being pending whatever the result. For channels a and b
                // with results true and false, both leave requested_ and only a enters channels_,
                // unless it is already there.
                std::erase(requested_, m.channels[i]);
                if (m.results[i] && std::find(channels_.begin(), channels_.end(), m.channels[i]) == channels_.end())
                    channels_.push_back(m.channels[i]);
            }
            listener_.onChannelsJoined(m.channels, m.results);
            return true;
        }
        case Msg::Unsubscribed: {
            NamesRecord m;
            if (!decode(r, m, kMaxChannelsPerRequest, kMaxName)) return false;
            for (const auto& c : m.names) std::erase(channels_, c);
            listener_.onChannelsLeft(m.names);
            return true;
        }
        case Msg::Messages: {
            MessagesRecord m;
            if (!decode(r, m)) return false;
            listener_.onMessages(m.channel, m.senders, m.texts);
            return true;
        }
        case Msg::UserSubscribed:
        case Msg::UserUnsubscribed: {
            UserChannelRecord m;
            if (!decode(r, m)) return false;
            if (kind == Msg::UserSubscribed) listener_.onUserJoinedChannel(m.channel, m.user);
            else listener_.onUserLeftChannel(m.channel, m.user);
            return true;
        }
        case Msg::StatusUpdate: {
            StatusRecord m;
            if (!decode(r, m, Msg::StatusUpdate)) return false;
            listener_.onStatusChanged(m.user, m.status, m.hasMessage, m.message);
            return true;
        }
        case Msg::PrivateDelivery: {
            PrivateRecord m;
            if (!decode(r, m, Msg::PrivateDelivery)) return false;
            // For user a, a message from a to b has partner b, and one from b to a also has
            // partner b, so both directions fall into one conversation.
            const std::string& partner = m.user == userId_ ? m.partner : m.user;
            listener_.onPrivateMessage(m.user, m.text, partner);
            return true;
        }
        default: return false;
    }
}

}  // namespace qb
