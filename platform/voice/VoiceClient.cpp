/*
 * Turns calls on login and channel sessions into wire messages, and the service's answers back
 * into state changes, completions and events. A request goes through VoiceClient::send, which
 * starts the link on demand, and leaves its callback in a waiting list that onMessage later
 * empties. Callbacks and connection-state events are not run on the spot: they are put into now_
 * or next_, which service() drains in a fixed order around the message pump. Audio takes its own
 * path: capture() encodes microphone frames for the one transmitting channel, while incoming
 * frames go into each speaker's jitter buffer and playout() decodes them when due. When the link
 * closes, failAll answers the waiters of the current login and returns its channels to
 * Disconnected.
 */
#include "platform/voice/VoiceClient.h"

#include <algorithm>

#include "platform/realtime/wire/ServiceLinks.h"
#include "platform/realtime/wire/WireText.h"
#include "platform/runtime/App.h"
#include "platform/text/Text.h"

namespace qb::voice {

using namespace qb::wire;

const char* toString(LoginState s) {
    switch (s) {
        case LoginState::LoggedOut: return "LoggedOut";
        case LoginState::LoggedIn: return "LoggedIn";
        case LoginState::LoggingIn: return "LoggingIn";
        case LoginState::LoggingOut: return "LoggingOut";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Unknown";
}

// --- participant -------------------------------------------------------------------------------

void Participant::setLocalMute(bool on) {
    // Setting the value it already has raises no event, so a handler may call this again without
    // starting a loop.
    if (localMute_ == on) return;
    localMute_ = on;
    onPropertyChanged.raise(ParticipantProperty::LocalMute);
}

// --- channel session ---------------------------------------------------------------------------

ParticipantPtr ChannelSession::participant(const std::string& account) const {
    for (auto& p : participants_)
        if (p->account == account) return p;
    return nullptr;
}

// Checks, sends the join, then records the waiting callback. Nothing is recorded until send() has
// accepted the message, because each name in joining_ must stand for one join that will be
// answered. A failure is queued with soon(), so done does not run inside this call.
void ChannelSession::beginConnect(bool audio, bool text, bool transmit, const std::string& token, Completion done) {
    auto fail = [&](std::string why) {
        client_.soon([done, why] {
            if (done) done(why);
        });
    };
    if (login_.state() != LoginState::LoggedIn) return fail("not logged in");
    if (!audio && !text) return fail("neither audio nor text asked for");
    JoinRecord m{id_.name, id_.type, audio, text, transmit, token};
    if (!client_.send(encode(m))) return fail("the voice service is not reachable");
    // A failed join comes back without its channel's name, so onMessage takes the name from the
    // front of this queue. Names must therefore be pushed in the order the joins were sent.
    client_.joining_.push_back(id_.name);
    connecting_.push_back(std::move(done));
    if (transmit) {
        // One channel carries the microphone at a time.
        for (auto& [name, other] : login_.channels_) other->transmit_ = false;
        transmit_ = true;
    }
    // Only the parts asked for and not yet connected move to Connecting. With audio false, text
    // true and both Disconnected, audio stays Disconnected and text becomes Connecting; an already
    // Connected part keeps its state.
    client_.setChannelStates(*this, audio && audio_ != ConnectionState::Connected ? ConnectionState::Connecting : audio_,
                             text && text_ != ConnectionState::Connected ? ConnectionState::Connecting : text_);
}

// Text is passed as false, which leaves the local text state as it is. Transmit is true, so the
// other channels of this login give up the microphone.
void ChannelSession::beginReconnectAudio(const std::string& token, Completion done) {
    beginConnect(true, false, true, token, std::move(done));
}

// With a link, the states pass through Disconnecting and the service's VoiceLeft settles them. If
// the message cannot be sent, no answer will come, so both go straight to Disconnected.
void ChannelSession::disconnect() {
    if (audio_ == ConnectionState::Disconnected && text_ == ConnectionState::Disconnected) return;
    if (client_.send(encode(Msg::VoiceLeave, ChannelStateRecord{id_.name, serverId_, true, true}))) {
        client_.setChannelStates(*this, audio_ == ConnectionState::Disconnected ? audio_ : ConnectionState::Disconnecting,
                                 text_ == ConnectionState::Disconnected ? text_ : ConnectionState::Disconnecting);
    } else {
        client_.setChannelStates(*this, ConnectionState::Disconnected, ConnectionState::Disconnected);
    }
}

// Completion without an error means the line was accepted for sending, not that the service has
// delivered it. The checks run in order, so an unconnected channel is reported before an empty
// line.
void ChannelSession::beginSendText(const std::string& text, Completion done) {
    std::optional<std::string> error;
    if (text_ != ConnectionState::Connected) error = "the text of this channel is not connected";
    else if (text.empty()) error = "an empty line";
    else if (!client_.send(encode(SendTextRecord{id_.name, text}))) error = "the line is too long or not UTF-8";
    // The line itself comes back from the service like everybody else's.
    client_.soon([done, error] {
        if (done) done(error);
    });
}

// --- login session -----------------------------------------------------------------------------

ChannelSession& LoginSession::channelSession(const ChannelId& id) {
    // The lookup uses the name alone. A later id with the same name but another type gets the
    // existing session, which keeps the id it was made with.
    auto it = channels_.find(id.name);
    if (it == channels_.end())
        it = channels_.emplace(id.name, std::unique_ptr<ChannelSession>(new ChannelSession(client_, *this, id))).first;
    return *it->second;
}

ChannelSession* LoginSession::findChannel(const std::string& name) const {
    auto it = channels_.find(name);
    return it == channels_.end() ? nullptr : it->second.get();
}

void LoginSession::deleteChannelSession(const std::string& name) {
    auto it = channels_.find(name);
    if (it == channels_.end()) return;
    // Callers may still hold these participants through a ParticipantPtr. The null channel tells
    // them, and the checks after each raise in this class, that the session has gone.
    for (auto& p : it->second->participants_) p->channel = nullptr;
    // Freed after the current service: a handler of this channel may be running.
    auto dead = std::shared_ptr<ChannelSession>(std::move(it->second));
    channels_.erase(it);
    // The empty function exists only to own the session until next_ has been run. The shared_ptr
    // is needed because std::function requires a copyable closure, which a unique_ptr capture
    // would not give.
    client_.later([dead] {});
}

void LoginSession::setState(LoginState s) {
    if (state_ == s) return;
    state_ = s;
    onStateChanged.raise(s);
}

// Token answers carry no request number here, so they are matched purely by order: the oldest
// entry in tokenWaiters_ gets the next token or token failure. done receives either a token and an
// empty error, or no token and the reason. It is called without a null check, so it must hold a
// function.
void LoginSession::requestToken(const std::string& channel, std::string_view action,
                                std::function<void(std::optional<std::string>, std::string)> done) {
    if (!client_.send(encode(TokenRequestRecord{account_.name, channel, std::string(action)}))) {
        client_.soon([done] { done(std::nullopt, "the voice service is not reachable"); });
        return;
    }
    client_.tokenWaiters_.push_back(std::move(done));
}

void LoginSession::beginLogin(const std::string& token, Completion done) {
    if (state_ == LoginState::LoggedIn || state_ == LoginState::LoggingIn) {
        client_.soon([done] {
            if (done) done(std::string("already logged in"));
        });
        return;
    }
    if (!client_.send(encode(LoginRecord{account_.name, account_.displayName, token}))) {
        client_.soon([done] {
            if (done) done(std::string("the voice service is not reachable"));
        });
        return;
    }
    loggingIn_ = std::move(done);
    // Queued rather than set now, so the event is raised from service(). now_ runs in order, so
    // this change comes before the LoggedIn that the answer will queue.
    client_.soon([this] { setState(LoginState::LoggingIn); });
}

// The channels are left first, so that their leave messages are handed over before the logout.
// Unlike beginLogin, this changes the state and raises onStateChanged within the call.
void LoginSession::logout() {
    if (state_ == LoginState::LoggedOut || state_ == LoginState::LoggingOut) return;
    for (auto& [name, ch] : channels_) ch->disconnect();
    if (client_.send(encode(Msg::VoiceLogout))) {
        setState(LoginState::LoggingOut);
    } else {
        setState(LoginState::LoggedOut);
    }
}

// --- client ------------------------------------------------------------------------------------

VoiceClient::VoiceClient(App& app, VoiceClientConfig config)
    : VoiceClient(
          app.logger(), [&app] { return app.service<ServiceLinks>().make(Service::Voice); },
          [&app] { return app.service<ServiceLinks>().sessionTicket; }, std::move(config)) {}

// session_ and encoder_ are built from the members log_ and config_, not from the parameters,
// which have been moved from by then. This relies on log_ and config_ being declared earlier in
// the class.
VoiceClient::VoiceClient(std::shared_ptr<spdlog::logger> log, LinkMaker makeLink, TicketSource ticket, VoiceClientConfig config)
    : log_(std::move(log)),
      makeLink_(std::move(makeLink)),
      ticket_(std::move(ticket)),
      config_(std::move(config)),
      session_(log_, "voice client"),
      encoder_(config_.bitrate) {
    handlers_.message = [this](Msg kind, WireReader& r) { return onMessage(kind, r); };
    handlers_.closed = [this](CloseReason why) { onClosed(why); };
}

// Only drops the link: no logout is sent and no waiting callback is run. An owner that wants a
// logout calls uninitialize() first.
VoiceClient::~VoiceClient() {
    if (session_.active()) session_.abandon();
}

// Opens no connection. It only lets ensureLink() start one when the first message is sent.
void VoiceClient::initialize() { initialized_ = true; }

// initialized_ is cleared last because logout() still has to send, and ensureLink() refuses once
// the flag is false. The failures queued by failAll run at the next service().
void VoiceClient::uninitialize() {
    if (login_) {
        login_->logout();
        retired_.push_back(std::move(login_));
    }
    if (session_.active()) {
        // What was queued (the logout) leaves before the link goes.
        session_.flush();
        session_.abandon();
    }
    failAll("the voice client was shut down");
    initialized_ = false;
}

// True means a session is active or has been started, not that the link is up; send() checks that
// separately.
bool VoiceClient::ensureLink() {
    if (!initialized_) return false;
    if (session_.active()) return true;
    session_.start(makeLink_, [this] {
        Hello h;
        h.service = Service::Voice;
        h.appId = config_.appId;
        h.appVersion = config_.appVersion;
        // The ticket is fetched when the hello is built, so it is the one current at that moment
        // rather than at construction.
        if (ticket_) h.ticket = ticket_();
        if (h.ticket.empty()) log_->warn("voice client: no room session to take the identity of; the service will refuse");
        return h;
    });
    return true;
}

// An empty msg counts as a failed encoding and is refused before any link is started. True means
// only that the message was accepted: one still waiting in pendingOut_ is thrown away if the
// connection closes first.
bool VoiceClient::send(const Bytes& msg) {
    if (msg.empty() || !ensureLink()) return false;
    if (!session_.linkUp()) {
        // Not up yet: the message waits for the link like the hello.
        pendingOut_.push_back(msg);
        return true;
    }
    return session_.send(msg);
}

LoginSession& VoiceClient::loginSession(const AccountId& account) {
    if (login_ && login_->account().name == account.name) return *login_;
    if (login_) {
        // One login per client: the service would otherwise keep the old one as a ghost.
        login_->logout();
        // Kept until the next service() because the caller may be inside a handler of this very
        // session. References to the old session must not be used after that.
        retired_.push_back(std::move(login_));
    }
    login_.reset(new LoginSession(*this, account));
    return *login_;
}

// Audio frames name their channel by the service's number instead of by name, hence this search
// over the channels of the current login.
ChannelSession* VoiceClient::channelById(std::uint32_t id) const {
    if (!login_) return nullptr;
    for (auto& [name, ch] : login_->channels_)
        if (ch->serverId_ == id) return ch.get();
    return nullptr;
}

// The fields change at once, while the events wait for the next service(). A handler therefore
// reads the state as it is when the event is raised, which may have moved on again since.
void VoiceClient::setChannelStates(ChannelSession& ch, ConnectionState audio, ConnectionState text) {
    const bool audioChanged = ch.audio_ != audio;
    const bool textChanged = ch.text_ != text;
    ch.audio_ = audio;
    ch.text_ = text;
    // The result is false whatever the old value. A channel whose audio is Disconnected gives up
    // the microphone and needs a new join with transmit to get it back.
    if (audio == ConnectionState::Disconnected) ch.transmit_ = ch.transmit_ && false;
    if (!audioChanged && !textChanged) return;
    // Told one service later: handlers of the message that caused it have run by then.
    LoginSession* login = &ch.login_;
    const std::string name = ch.id_.name;
    later([this, login, name, audioChanged, textChanged] {
        // The login may have been replaced while this waited, so the pointer is only compared
        // here, and the channel is looked up again by name.
        if (login != login_.get()) return;
        ChannelSession* c = login->findChannel(name);
        if (!c) return;
        if (audioChanged) c->onPropertyChanged.raise(ChannelProperty::AudioState);
        // Looked up a second time because a handler of the audio event may have deleted the
        // channel.
        if (textChanged && login->findChannel(name)) c->onPropertyChanged.raise(ChannelProperty::TextState);
    });
}

void VoiceClient::removeParticipant(ChannelSession& ch, const std::string& account) {
    auto p = ch.participant(account);
    if (!p) return;
    // Raised before the erase, so handlers still find the participant in the list with its channel
    // set. The local p keeps it alive until the end.
    ch.onParticipantRemoving.raise(p);
    std::erase(ch.participants_, p);
    p->channel = nullptr;
}

// Moves each kind of waiter out of its list and queues its failure, so no user code runs while the
// lists are being walked.
void VoiceClient::failAll(const std::string& why) {
    auto tokens = std::move(tokenWaiters_);
    tokenWaiters_.clear();
    for (auto& t : tokens) soon([t, why] { t(std::nullopt, why); });
    // Answers to the old link's joins will not arrive. Names left here would be matched with the
    // answers on the next link.
    joining_.clear();
    pendingOut_.clear();
    for (LoginSession* login : {login_.get()}) {
        if (!login) continue;
        if (login->loggingIn_) {
            auto done = std::move(login->loggingIn_);
            login->loggingIn_ = nullptr;
            soon([done, why] { done(why); });
        }
        for (auto& [name, ch] : login->channels_) {
            for (auto& c : ch->connecting_)
                if (c) soon([c, why] { c(why); });
            ch->connecting_.clear();
            setChannelStates(*ch, ConnectionState::Disconnected, ConnectionState::Disconnected);
        }
        // Queued after the completions above, so a failed login's callback runs before the state
        // turns to LoggedOut. A failed VoiceLogin in onMessage does it the other way round.
        if (login->state_ != LoginState::LoggedOut) soon([login] { login->setState(LoginState::LoggedOut); });
    }
}

void VoiceClient::onClosed(CloseReason why) {
    log_->info("voice client: disconnected ({})", wire::toString(why));
    failAll(std::string("the voice connection closed: ") + wire::toString(why));
}

// The order matters: deferred events first, then messages, then completions, then audio. After
// each deferred function, the message pump and each completion, alive is checked before any member
// is touched again.
void VoiceClient::service(double now) {
    wire::LifeGuard::Scope alive(life_);
    // Set before the messages are read, because onMessage stamps arriving frames with clock_.
    clock_ = now;
    retired_.clear();
    // Moved to a local list so that whatever these functions pass to later() waits for the
    // following service() instead of lengthening this loop.
    auto next = std::move(next_);
    next_.clear();
    for (auto& fn : next) {
        fn();
        if (alive.gone()) return;
    }
    if (session_.active()) {
        session_.service(handlers_);
        if (alive.gone()) return;
        // Checked after the session's own service, so messages that waited can leave in the same
        // step in which the link is found up.
        if (session_.linkUp() && !pendingOut_.empty()) {
            auto out = std::move(pendingOut_);
            pendingOut_.clear();
            for (auto& m : out) session_.send(m);
        }
    }
    // Raised after the messages: completions of requests made in this step come here too.
    while (!now_.empty()) {
        // Taken in batches until nothing is left: a completion that queues another one has it run
        // in this same step, unlike with next_.
        auto fns = std::move(now_);
        now_.clear();
        for (auto& fn : fns) {
            fn();
            if (alive.gone()) return;
        }
    }
    capture(now);
    playout(now);
    if (sink_) sink_->flush(now);
    // Comes last so that audio frames encoded by capture() in this step also leave in it.
    session_.flush();
}

// Sends the frames that have fallen due since the last call. captureAt_ is the time of the next
// frame, and -1 means idle, so a resumed capture starts at now with no backlog from the pause.
void VoiceClient::capture(double now) {
    // Without a microphone or a link the channels need not be looked at.
    ChannelSession* target = nullptr;
    if (capture_ && session_.linkUp() && login_ && login_->state_ == LoginState::LoggedIn)
        for (auto& [name, ch] : login_->channels_)
            if (ch->transmit_ && ch->audio_ == ConnectionState::Connected) target = ch.get();
    if (!target || !capture_ || !session_.linkUp()) {
        captureAt_ = -1;
        return;
    }
    if (captureAt_ < 0) captureAt_ = now;
    std::vector<std::int16_t>& frame = captureFrame_;
    frame.resize(kFrameSamples);
    int n = 0;
    // With 20 ms frames, captureAt_ at 1.00 and now at 1.05, this takes the frames of 1.00, 1.02
    // and 1.04 and leaves captureAt_ at 1.06. The small tolerance keeps rounding from delaying a
    // frame that is due exactly now, and the limit of ten bounds the work after a stall.
    while (captureAt_ <= now + 1e-9 && n < 10) {
        captureAt_ += kFrameSeconds;
        ++n;
        if (!capture_->read(frame)) break;
        // A muted microphone sends nothing: the others' speech detection follows from that.
        if (input_.Muted) continue;
        AudioRecord m;
        m.channelId = target->serverId_;
        // Sixteen bits wide, so it wraps from 65535 to 0, after about 22 minutes of speech at 50
        // frames a second.
        m.seq = seq_++;
        m.payload = encoder_.encode(frame);
        if (m.payload.empty()) continue;
        if (session_.send(encode(Msg::VoiceAudio, m))) ++framesSent_;
    }
    // Gives up on what the ten frames could not catch up. After a stall from 1.0 to 2.0 the loop
    // ends at 1.2, and the schedule then jumps to 2.0 instead of lagging behind for good.
    if (captureAt_ < now - kFrameSeconds) captureAt_ = now;
}

// Plays what is due, ends speech that has gone quiet, and works out when it next has to look. wake
// stays infinite unless a participant lowers it, and then playout rests until a frame arrives.
void VoiceClient::playout(double now) {
    if (!login_ || now < playoutWake_) return;
    std::vector<std::int16_t> pcm;
    std::vector<std::pair<ParticipantPtr, ParticipantProperty>> changes;
    double wake = std::numeric_limits<double>::infinity();
    for (auto& [name, ch] : login_->channels_) {
        for (auto& p : ch->participants_) {
            for (auto& packet : p->jitter_.due(now)) {
                // Decoding goes on for a muted participant as well, so audioEnergy stays current;
                // muting only skips the sink. No event is raised for audioEnergy here.
                p->decoder_.decode(packet, pcm);
                p->audioEnergy = rmsLevel(pcm);
                if (sink_ && !p->localMute_ && !output_.Muted) sink_->play(name, p->account, pcm, now);
            }
            if (p->speechDetected && now - p->lastFrameAt_ > config_.speechHold) {
                p->speechDetected = false;
                changes.push_back({p, ParticipantProperty::SpeechDetected});
            }
            wake = std::min(wake, p->jitter_.wakeAt());
            // With a last frame at 10.0 and a hold of 0.3 this wakes at 10.299999. Being slightly
            // early is harmless, since the strict test above simply fails and the next service()
            // looks again.
            if (p->speechDetected) wake = std::min(wake, p->lastFrameAt_ + config_.speechHold - 1e-6);
        }
    }
    playoutWake_ = wake;
    // Raised only after the walk, because handlers may delete channels and so invalidate the
    // iterators. An earlier handler may have removed a participant, hence the check of its channel
    // before and after the first event.
    for (auto& [p, what] : changes) {
        if (!p->channel) continue;
        p->onPropertyChanged.raise(what);
        if (p->channel) p->channel->onParticipantUpdated.raise(p, what);
    }
}

// False marks a message as bad: one that does not decode, was not asked for, or has an unexpected
// kind. A valid message about a login or channel that no longer exists is ignored and returns
// true, since it may have crossed with the local change.
bool VoiceClient::onMessage(Msg kind, WireReader& r) {
    switch (kind) {
        case Msg::Welcome: {
            Welcome m;
            return decode(r, m);
        }
        // Only logged. Requests still waiting are not answered here but in failAll, once the
        // connection is reported closed.
        case Msg::Refused: {
            Refused m;
            if (!decode(r, m)) return false;
            log_->error("voice client: the service refused the connection: {}", text::logSafe(m.message));
            return true;
        }
        case Msg::OpFailed: {
            OpFailed m;
            if (!decode(r, m)) return false;
            log_->warn("voice client: {} failed: {}", wire::toString(m.op), text::logSafe(m.message));
            const std::string why = m.message;
            // The failure names only the kind of operation, so it is given to the oldest waiter of
            // that kind. Other kinds are just logged.
            if (m.op == Msg::VoiceTokenRequest && !tokenWaiters_.empty()) {
                auto t = std::move(tokenWaiters_.front());
                tokenWaiters_.pop_front();
                soon([t, why] { t(std::nullopt, why); });
            } else if (m.op == Msg::VoiceLogin && login_ && login_->loggingIn_) {
                auto done = std::move(login_->loggingIn_);
                login_->loggingIn_ = nullptr;
                LoginSession* login = login_.get();
                soon([login, done, why] {
                    // Set before done runs, so that done may call beginLogin again at once; that
                    // call is refused while the state is LoggingIn.
                    login->setState(LoginState::LoggedOut);
                    done(why);
                });
            } else if (m.op == Msg::VoiceJoin && !joining_.empty()) {
                const std::string name = joining_.front();
                joining_.pop_front();
                if (ChannelSession* ch = login_ ? login_->findChannel(name) : nullptr) {
                    // Waiters are kept per channel, not per join, so one answer completes all
                    // those waiting on this channel.
                    auto waiting = std::move(ch->connecting_);
                    ch->connecting_.clear();
                    for (auto& c : waiting)
                        if (c) soon([c, why] { c(why); });
                    // serverId_ is 0 until the service first reports on this channel, so this
                    // recognises a failed first join.
                    const bool wasIn = ch->serverId_ != 0;
                    if (!wasIn) setChannelStates(*ch, ConnectionState::Disconnected, ConnectionState::Disconnected);
                }
            }
            return true;
        }
        case Msg::VoiceToken: {
            TokenRecord m;
            if (!decode(r, m)) return false;
            // Refused because a token without a waiter means requests and answers no longer line
            // up.
            if (tokenWaiters_.empty()) {
                r.fail("a token nobody asked for");
                return false;
            }
            auto t = std::move(tokenWaiters_.front());
            tokenWaiters_.pop_front();
            soon([t, token = m.token] { t(token, ""); });
            return true;
        }
        case Msg::VoiceLoggedIn: {
            LoggedInRecord m;
            if (!decode(r, m)) return false;
            // The answer may belong to an account that loginSession() has replaced in the
            // meantime.
            if (!login_ || login_->account_.name != m.account) return true;  // a login given up since
            login_->speaker_ = m.speaker;
            LoginSession* login = login_.get();
            auto done = std::move(login->loggingIn_);
            login->loggingIn_ = nullptr;
            soon([login, done] {
                // The state comes first because done will often join a channel, and beginConnect
                // demands LoggedIn.
                login->setState(LoginState::LoggedIn);
                if (done) done(std::nullopt);
            });
            return true;
        }
        case Msg::VoiceLoggedOut: {
            // The message has no body and so names no account. The current login takes it only
            // while LoggingOut, so that the answer to a retired login does not log out its
            // successor.
            if (!r.finish()) return false;
            for (auto& old : retired_)
                if (old) old->setState(LoginState::LoggedOut);
            if (login_ && login_->state_ == LoginState::LoggingOut) {
                LoginSession* login = login_.get();
                soon([login] { login->setState(LoginState::LoggedOut); });
            }
            return true;
        }
        case Msg::VoiceJoined:
        case Msg::VoiceLeft: {
            ChannelStateRecord m;
            if (!decode(r, m)) return false;
            ChannelSession* ch = login_ ? login_->findChannel(m.channel) : nullptr;
            // Done before the check of ch: a channel deleted while joining must still give up its
            // place, or later failures would go to the wrong name.
            if (kind == Msg::VoiceJoined && !joining_.empty() && joining_.front() == m.channel) joining_.pop_front();
            if (!ch) return true;
            ch->serverId_ = m.channelId;
            // The record holds the resulting state of both parts, so leaving one part while
            // keeping the other needs no special case.
            setChannelStates(*ch, m.audio ? ConnectionState::Connected : ConnectionState::Disconnected,
                             m.text ? ConnectionState::Connected : ConnectionState::Disconnected);
            if (kind == Msg::VoiceJoined) {
                auto waiting = std::move(ch->connecting_);
                ch->connecting_.clear();
                for (auto& c : waiting)
                    if (c) soon([c] { c(std::nullopt); });
            }
            return true;
        }
        case Msg::VoiceParticipant: {
            ParticipantRecord m;
            if (!decode(r, m)) return false;
            ChannelSession* ch = login_ ? login_->findChannel(m.channel) : nullptr;
            if (!ch) return true;
            // A record for a known account is an update: it refreshes inAudio and speaker but not
            // the display name, and raises an event only if inAudio changed.
            if (auto p = ch->participant(m.account)) {
                const bool changed = p->inAudio != m.audio;
                p->inAudio = m.audio;
                p->speaker = m.speaker;
                if (changed) {
                    p->onPropertyChanged.raise(ParticipantProperty::InAudio);
                    if (p->channel) ch->onParticipantUpdated.raise(p, ParticipantProperty::InAudio);
                }
                return true;
            }
            auto p = std::make_shared<Participant>();
            p->account = m.account;
            p->displayName = m.displayName;
            p->speaker = m.speaker;
            p->inAudio = m.audio;
            p->isSelf = m.account == login_->account_.name;
            p->channel = ch;
            p->jitter_ = JitterBuffer(config_.jitterDepth);
            // Added before the event, so a handler can already find the participant through the
            // channel.
            ch->participants_.push_back(p);
            ch->onParticipantAdded.raise(p);
            return true;
        }
        case Msg::VoiceParticipantGone: {
            ParticipantGoneRecord m;
            if (!decode(r, m)) return false;
            if (ChannelSession* ch = login_ ? login_->findChannel(m.channel) : nullptr) removeParticipant(*ch, m.account);
            return true;
        }
        case Msg::VoiceLine: {
            LineRecord m;
            if (!decode(r, m)) return false;
            ChannelSession* ch = login_ ? login_->findChannel(m.channel) : nullptr;
            if (!ch) return true;
            TextLine line{m.lineId, m.account, m.displayName, m.text, m.timeMs, m.account == login_->account_.name};
            ch->onTextLine.raise(line);
            return true;
        }
        case Msg::VoiceFrame: {
            AudioRecord m;
            if (!decode(r, m)) return false;
            ChannelSession* ch = channelById(m.channelId);
            if (!ch) return true;
            for (auto& p : ch->participants_)
                if (p->speaker == m.speaker) {
                    p->jitter_.push(m.seq, std::move(m.payload), clock_);
                    // Makes playout() look at the participants in this same service(), even if it
                    // had nothing scheduled.
                    playoutWake_ = -std::numeric_limits<double>::infinity();
                    p->lastFrameAt_ = clock_;
                    // Raised only on the change from silence to speech. Further frames just renew
                    // lastFrameAt_, and playout() clears the flag once speechHold has passed
                    // without one.
                    if (!p->speechDetected) {
                        p->speechDetected = true;
                        p->onPropertyChanged.raise(ParticipantProperty::SpeechDetected);
                        if (p->channel) ch->onParticipantUpdated.raise(p, ParticipantProperty::SpeechDetected);
                    }
                    break;
                }
            return true;
        }
        default: return false;
    }
}

}  // namespace qb::voice
