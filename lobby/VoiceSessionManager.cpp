/*
 * Owns the voice client and carries its login and channel sessions to the rest of the lobby. Login
 * fetches a token and starts the login; onLoginState raises the logged-in event, after which
 * JoinChannel can subscribe through watch, fetch another token and connect. Channel events are
 * passed on through this class's own events, and onFrame keeps the client serviced. Raw session
 * pointers can go stale, so the token replies compare the login and JoinChannel's finds the
 * channel by name before use. channelHandlers_ keeps the subscriptions by channel name.
 */
#include "lobby/VoiceSessionManager.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/text/Text.h"

using namespace qb::voice;

VoiceSessionManager* VoiceSessionManager::Instance() { return qb::instanceOf<VoiceSessionManager>(); }

void VoiceSessionManager::info(const std::string& text) { app().log().info("<color=green>Voice: </color>: {}", text); }
void VoiceSessionManager::error(const std::string& text) { app().log().error("<color=green>Voice: </color>: {}", text); }

void VoiceSessionManager::ReassignVoiceInstance() { qb::claimInstance(*this, qb::InstancePolicy::NewestWins); }

void VoiceSessionManager::onWake() {
    // A reloaded scene's copy takes over; the older one stays without further use.
    if (auto* old = Instance(); old && old != this)
        app().log().warn("more than one voice session manager in the scene; the newest takes over");
    ReassignVoiceInstance();
    if (!object().parent()) object().keepAcrossLoads();
}

void VoiceSessionManager::onStart() {
    // One leftover placeholder is enough. Login then refuses to start, though the client below is
    // still set up.
    if (_server == kPlaceholderServer || _domain == kPlaceholderText || _tokenIssuer == kPlaceholderText) {
        // Failing closed: a deployment that forgot its settings has no voice rather than a
        // voice chat nobody configured.
        app().log().error(
            "The default voice server, domain and issuer must be replaced with the application's own values; voice chat is "
            "unavailable");
        available_ = false;
    }
    if (client_) client_->uninitialize();
    ensureClient();
}

qb::voice::VoiceClient& VoiceSessionManager::ensureClient() {
    if (!client_) {
        // The issuer, capture source and playback sink are handed over only here, ahead of
        // initialize; changes made later take effect once UninitializeVoiceClient has dropped this
        // client and a new one is made.
        clientConfig.appId = _tokenIssuer;
        client_ = std::make_unique<VoiceClient>(app(), clientConfig);
        if (captureSource) client_->setCaptureSource(captureSource);
        if (playbackSink) client_->setPlaybackSink(playbackSink);
    }
    if (!client_->initialized()) client_->initialize();
    return *client_;
}

void VoiceSessionManager::onFrame() {
    if (client_) client_->service(app().time());
}

qb::voice::LoginSession* VoiceSessionManager::LoginSession() const { return client_ ? client_->currentLogin() : nullptr; }

const std::map<std::string, std::unique_ptr<ChannelSession>>* VoiceSessionManager::ActiveChannels() const {
    auto* login = LoginSession();
    return login ? &login->channelSessions() : nullptr;
}

// Copies the pointers out of the login's map, so callers can loop while a disconnect removes
// sessions from it. The sessions still belong to the login, and without one the list is empty.
std::vector<ChannelSession*> VoiceSessionManager::ActiveChannelList() const {
    std::vector<ChannelSession*> out;
    if (auto* channels = ActiveChannels())
        for (auto& [name, ch] : *channels) out.push_back(ch.get());
    return out;
}

qb::voice::DeviceSet* VoiceSessionManager::AudioInputDevices() const { return client_ ? &client_->inputDevices() : nullptr; }
qb::voice::DeviceSet* VoiceSessionManager::AudioOutputDevices() const { return client_ ? &client_->outputDevices() : nullptr; }

void VoiceSessionManager::Login(const std::string& displayName) {
    app().log().error("Login 000");
    if (!available_) {
        error("voice chat is unavailable: no login");
        return;
    }
    // One login per account at the service: an earlier one is ended, not left behind.
    if (auto* old = LoginSession(); old && old->state() != VoiceLoginState::LoggedOut) Logout();
    // The old session must stop reporting here, or its late logged-out state would overwrite
    // LoginState for the new login.
    stateHandler_.disconnect();
    // watch skips a name it already holds, so entries left from the old login would keep the same
    // channel of the new one without handlers.
    for (auto& [name, handlers] : channelHandlers_)
        for (auto& c : handlers) c.disconnect();
    channelHandlers_.clear();
    auto& client = ensureClient();
    // A fresh uuid makes each login a new account, even under an unchanged display name.
    accountId_ = {_tokenIssuer, app().random().uuid(), _domain, displayName};
    auto& session = client.loginSession(accountId_);
    // Subscribed before the login begins, so that onLoginState can follow it from its first
    // change.
    stateHandler_ = session.onStateChanged.addForLife(*this, [this](VoiceLoginState s) { onLoginState(s); });
    auto* login = &session;
    auto fail = [this](const std::string& why) {
        app().log().error("Login 333");
        error("e: " + why);
        stateHandler_.disconnect();
    };
    qb::Ref<VoiceSessionManager> self(*this);
    // Drops a reply that belongs to a replaced login; the captured pointer is just compared until
    // it is known to be the current one.
    session.requestToken("", kActionLogin, [self, login, fail](std::optional<std::string> token, std::string why) {
        auto* me = self.get();
        if (!me || me->LoginSession() != login) return;
        if (!token) return fail(why);
        login->beginLogin(*token, [self, fail](const std::optional<std::string>& e) {
            auto* m = self.get();
            if (!m) return;
            m->app().log().error("Login 111");
            m->app().log().error("Login 222");
            if (e) fail(*e);
        });
    });
}

void VoiceSessionManager::onLoginState(VoiceLoginState state) {
    // Stored before the event below is raised, because a handler may call JoinChannel at once, and
    // that refuses unless LoginState is LoggedIn.
    LoginState = state;
    info("Detecting login session change");
    switch (state) {
        case VoiceLoginState::LoggedOut:
            info("Logged out");
            stateHandler_.disconnect();
            break;
        case VoiceLoginState::LoggedIn:
            info("Connected to voice server and logged in.");
            OnUserLoggedInEvent.raise();
            break;
        case VoiceLoginState::LoggingIn: info("Logging in"); break;
        case VoiceLoginState::LoggingOut: info("Logging out"); break;
    }
}

void VoiceSessionManager::Logout() {
    auto* login = LoginSession();
    if (!login || LoginState == VoiceLoginState::LoggedOut || LoginState == VoiceLoginState::LoggingOut) return;
    // Raised while the login still exists, so handlers can disconnect its channels. They may also
    // end the login, hence the second lookup below.
    OnUserLoggedOutEvent.raise();
    // The state handler stays: LoginState follows the service to logged out, so that a second
    // Logout finds nothing to do and the lobby never takes a finished login for a live one.
    if (auto* l = LoginSession()) l->logout();
}

void VoiceSessionManager::JoinChannel(const std::string& channelName, ChannelType type, ChatCapability capability, bool transmit) {
    auto* login = LoginSession();
    if (LoginState != VoiceLoginState::LoggedIn || !login) {
        error("Cannot join a channel when not logged in.");
        return;
    }
    ChannelSession& ch = login->channelSession({_tokenIssuer, channelName, _domain, type});
    // Handlers go on before the connect, so its first state changes and participants are not
    // missed.
    watch(ch);
    // TextOnly gives audio false and text true; TextAndAudio sets both.
    const bool audio = capability != ChatCapability::TextOnly;
    const bool text = capability != ChatCapability::AudioOnly;
    auto failed = [this](const std::string& why) {
        app().log().error("JoinChannel couldn't find 888");
        error("Could not connect to voice channel: " + why);
    };
    qb::Ref<VoiceSessionManager> self(*this);
    // While the token is on its way the channel may have been disconnected and its session
    // deleted, so it is found again by name.
    login->requestToken(channelName, kActionJoin, [self, login, channelName, audio, text, transmit, failed](std::optional<std::string> token, std::string why) {
        auto* me = self.get();
        if (!me || me->LoginSession() != login) return;
        ChannelSession* c = login->findChannel(channelName);
        if (!token || !c) {
            me->app().log().error("JoinChannel couldn't find 777");
            return failed(token ? "the channel session is gone" : why);
        }
        c->beginConnect(audio, text, transmit, *token, [self, failed](const std::optional<std::string>& e) {
            auto* m = self.get();
            if (!m) return;
            m->app().log().error("JoinChannel couldn't find 777");
            if (e) failed(*e);
        });
    });
}

void VoiceSessionManager::watch(ChannelSession& ch) {
    const std::string name = ch.channelId().name;
    // A second join of a watched channel must not subscribe again, or each text line would be
    // raised twice.
    if (channelHandlers_.count(name)) return;
    auto& hs = channelHandlers_[name];
    const ChannelId id = ch.channelId();
    hs.push_back(ch.onPropertyChanged.addForLife(*this, [this, name](ChannelProperty what) { onChannelProperty(name, what); }));
    hs.push_back(ch.onParticipantAdded.addForLife(*this, [this, id](ParticipantPtr p) {
        if (!p) return;
        OnParticipantAddedEvent.raise(p->account, id, p);
    }));
    hs.push_back(ch.onParticipantRemoving.addForLife(*this, [this, id](ParticipantPtr p) {
        if (!p) return;
        // Just the player's own removal ends the session here; for others the event is passed on
        // and the channel stays.
        if (p->isSelf) {
            info("Unsubscribing from: " + id.name);
            unwatch(id.name);
            if (auto* login = LoginSession()) login->deleteChannelSession(id.name);
        }
        OnParticipantRemovedEvent.raise(p->account, id, p);
    }));
    hs.push_back(ch.onParticipantUpdated.addForLife(*this, [this, id](ParticipantPtr p, ParticipantProperty what) {
        if (!p || what != ParticipantProperty::SpeechDetected) return;
        info(fmt::format("OnSpeechDetectedEvent: {0} in {1}.", p->account, id.name));
        OnSpeechDetectedEvent.raise(p->account, id, p->speechDetected);
    }));
    hs.push_back(ch.onTextLine.addForLife(*this, [this](TextLine line) {
        // The result of logSafe goes to the log alone; listeners receive the line unchanged.
        info(qb::text::logSafe(line.text));
        OnTextMessageLogReceivedEvent.raise(line.senderDisplayName, line);
    }));
    hs.push_back(ch.onArchiveLine.addForLife(*this, [this](TextLine line) {
        app().log().info("OnSessionArchiveAdded");
        OnSessionArchiveMessageReceivedEvent.raise(line.senderDisplayName, line);
    }));
}

// Erasing the entry is what lets watch subscribe to the channel again on a later join; an unknown
// name is ignored.
void VoiceSessionManager::unwatch(const std::string& channelName) {
    auto it = channelHandlers_.find(channelName);
    if (it == channelHandlers_.end()) return;
    for (auto& c : it->second) c.disconnect();
    channelHandlers_.erase(it);
}

void VoiceSessionManager::onChannelProperty(const std::string& name, ChannelProperty what) {
    auto* login = LoginSession();
    ChannelSession* ch = login ? login->findChannel(name) : nullptr;
    if (!ch) return;
    const ChannelId id = ch->channelId();
    // Audio that drops while someone speaks would leave listeners with speech still on, so each
    // participant is reported silent.
    if (what == ChannelProperty::AudioState && ch->audioState() == ConnectionState::Disconnected) {
        info("Audio disconnected from: " + name);
        auto participants = ch->participants();
        for (auto& p : participants) OnSpeechDetectedEvent.raise(p->account, id, false);
    }
    // Looked up again, because a handler of the events above may have caused the session to be
    // deleted.
    ch = login->findChannel(name);
    // With audio Disconnected and text Connected the session stays. Once text is Disconnected too
    // it is deleted, and rejoin in VoiceMatchNetworkManager takes the missing session as a dropped
    // channel.
    if (ch && (what == ChannelProperty::AudioState || what == ChannelProperty::TextState) &&
        ch->audioState() == ConnectionState::Disconnected && ch->textState() == ConnectionState::Disconnected) {
        info("Unsubscribing from: " + name);
        unwatch(name);
        login->deleteChannelSession(name);
    }
    if (what == ChannelProperty::ArchiveResult) app().log().info("Session archive result change detected!");
}

void VoiceSessionManager::SendTextMessage(const std::string& messageToSend, const ChannelId& channel) {
    if (messageToSend.empty()) {
        error("Enter a valid message to send");
        return;
    }
    auto* login = LoginSession();
    ChannelSession* ch = login ? login->findChannel(channel.name) : nullptr;
    if (!ch) {
        info("SendTextMessage failed with exception no channel session for " + qb::text::logSafe(channel.name));
        return;
    }
    qb::Ref<VoiceSessionManager> self(*this);
    ch->beginSendText(messageToSend, [self](const std::optional<std::string>& e) {
        if (auto* me = self.get(); me && e) me->info("SendTextMessage failed with exception " + *e);
    });
}

// Both checks throw before anything is sent. Open with the display name P1 gives the word Open in
// angle brackets, then P1, a colon and the address; any other status gives Closed in the brackets.
void VoiceSessionManager::SendMatchStatusMessage(MatchStatus status, const std::string& playerIp, const ChannelId& channel) {
    if (channel.name.empty()) throw std::invalid_argument(fmt::format("{0} is null", channel.name));
    if (playerIp.empty()) throw std::invalid_argument(fmt::format("{0} cannot be empty", playerIp));
    const std::string line =
        std::string("<") + (status == MatchStatus::Open ? "Open" : "Closed") + ">" + accountId_.displayName + ":" + playerIp;
    SendTextMessage(line, channel);
}

void VoiceSessionManager::DisconnectAllChannels() {
    for (ChannelSession* ch : ActiveChannelList()) ch->disconnect();
}

void VoiceSessionManager::UninitializeVoiceClient() {
    if (!client_) return;
    info("Uninitializing client.");
    // With the handlers gone first, the teardown below reports nothing through them, which is why
    // LoginState is set by hand at the end.
    stateHandler_.disconnect();
    for (auto& [name, handlers] : channelHandlers_)
        for (auto& c : handlers) c.disconnect();
    channelHandlers_.clear();
    client_->uninitialize();
    client_.reset();
    // Nothing is logged in any more; a later login makes a new client.
    LoginState = VoiceLoginState::LoggedOut;
}
