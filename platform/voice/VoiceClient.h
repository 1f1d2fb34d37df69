#pragma once
// The client of the voice service: login sessions, channel sessions with their participants and
// text lines, tokens asked of the service, and the audio pipe (capture, codec, jitter buffer,
// playback). Its owner services it once a frame with the App's clock; every completion and
// notification is raised inside service(), and a channel session's connection-state changes one
// service later than the message that caused them, so that handlers may change the sessions
// freely (callers iterate snapshots).
//
// Error policy: never throws. Requests that cannot be made now complete with an error text at
// the next service; bad messages from the service are logged and dropped (the connection is
// dropped after repeated faults).
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/realtime/wire/ClientSession.h"
#include "platform/runtime/Events.h"
#include "platform/voice/VoiceAudio.h"
#include "platform/voice/VoiceWire.h"

namespace qb {
class App;
}

namespace qb::voice {

enum class LoginState { LoggedOut = 0, LoggedIn = 1, LoggingIn = 2, LoggingOut = 3 };
enum class ConnectionState { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };
const char* toString(LoginState s);

struct AccountId {
    std::string issuer;
    std::string name;  // the account name, unique per login
    std::string domain;
    std::string displayName;
};

struct ChannelId {
    std::string issuer;
    std::string name;
    std::string domain;
    ChannelType type = ChannelType::NonPositional;
    bool operator==(const ChannelId& o) const { return name == o.name && issuer == o.issuer && domain == o.domain && type == o.type; }
};

struct TextLine {
    std::string lineId;
    std::string senderAccount;
    std::string senderDisplayName;
    std::string text;
    std::int64_t receivedTimeMs = 0;  // the service's time, ms since the epoch
    bool own = false;
};

// A microphone or speaker device set; Muted is read and flipped by the controls.
struct DeviceSet {
    bool Muted = false;
};

enum class ParticipantProperty { InAudio, SpeechDetected, AudioEnergy, LocalMute };
enum class ChannelProperty { AudioState, TextState, ArchiveResult };

class ChannelSession;

struct Participant {
    std::string account;
    std::string displayName;
    bool isSelf = false;
    bool inAudio = false;
    bool speechDetected = false;
    double audioEnergy = 0;
    std::uint32_t speaker = 0;
    ChannelSession* channel = nullptr;  // cleared when the channel session goes
    // This player no longer hears the participant; nobody else is affected.
    void setLocalMute(bool on);
    bool localMute() const { return localMute_; }
    EventList<ParticipantProperty> onPropertyChanged;

private:
    friend class VoiceClient;
    bool localMute_ = false;
    JitterBuffer jitter_;
    Decoder decoder_;
    double lastFrameAt_ = -1;
};
using ParticipantPtr = std::shared_ptr<Participant>;

using Completion = std::function<void(const std::optional<std::string>& error)>;

class VoiceClient;
class LoginSession;

class ChannelSession {
public:
    const ChannelId& channelId() const { return id_; }
    ConnectionState audioState() const { return audio_; }
    ConnectionState textState() const { return text_; }
    bool transmitting() const { return transmit_; }
    // In the order the service listed them.
    const std::vector<ParticipantPtr>& participants() const { return participants_; }
    ParticipantPtr participant(const std::string& account) const;

    // Connects audio and/or text with a join token from LoginSession::requestToken.
    void beginConnect(bool audio, bool text, bool transmit, const std::string& token, Completion done);
    // Audio again, with the microphone switched to this channel, on a fresh join token.
    void beginReconnectAudio(const std::string& token, Completion done);
    void disconnect();
    void beginSendText(const std::string& text, Completion done);

    EventList<ChannelProperty> onPropertyChanged;
    EventList<ParticipantPtr> onParticipantAdded;
    EventList<ParticipantPtr> onParticipantRemoving;
    EventList<ParticipantPtr, ParticipantProperty> onParticipantUpdated;
    EventList<TextLine> onTextLine;
    EventList<TextLine> onArchiveLine;  // the service keeps no archive: never raised

private:
    friend class VoiceClient;
    friend class LoginSession;
    ChannelSession(VoiceClient& client, LoginSession& login, ChannelId id) : client_(client), login_(login), id_(std::move(id)) {}
    VoiceClient& client_;
    LoginSession& login_;
    ChannelId id_;
    std::uint32_t serverId_ = 0;
    ConnectionState audio_ = ConnectionState::Disconnected;
    ConnectionState text_ = ConnectionState::Disconnected;
    bool transmit_ = false;
    std::vector<ParticipantPtr> participants_;
    std::vector<Completion> connecting_;
    std::vector<Completion> sending_;
};

class LoginSession {
public:
    const AccountId& account() const { return account_; }
    LoginState state() const { return state_; }
    // Channel sessions by channel name; made on first request, the same one afterwards.
    ChannelSession& channelSession(const ChannelId& id);
    const std::map<std::string, std::unique_ptr<ChannelSession>>& channelSessions() const { return channels_; }
    ChannelSession* findChannel(const std::string& name) const;
    void deleteChannelSession(const std::string& name);

    // Asks the service for a token of this account: a login token (empty channel) or a join
    // token for a channel. The service grants a join token only to a member of its room.
    void requestToken(const std::string& channel, std::string_view action, std::function<void(std::optional<std::string> token, std::string error)> done);
    void beginLogin(const std::string& token, Completion done);
    void logout();

    // Raised for every state change, with the new state.
    EventList<LoginState> onStateChanged;

private:
    friend class VoiceClient;
    friend class ChannelSession;
    LoginSession(VoiceClient& client, AccountId account) : client_(client), account_(std::move(account)) {}
    void setState(LoginState s);
    VoiceClient& client_;
    AccountId account_;
    LoginState state_ = LoginState::LoggedOut;
    std::uint32_t speaker_ = 0;
    std::map<std::string, std::unique_ptr<ChannelSession>> channels_;
    Completion loggingIn_;
};

struct VoiceClientConfig {
    std::string appId = "quizbingo";
    std::string appVersion = "1";
    int bitrate = 24000;
    double jitterDepth = 0.04;   // seconds of audio a stream gathers before it plays
    double speechHold = 0.3;     // speech stays detected this long after a participant's last frame
};

class VoiceClient {
public:
    using LinkMaker = std::function<std::unique_ptr<wire::ClientLink>()>;
    using TicketSource = std::function<std::string()>;

    // Links and the room session's ticket from app.service<wire::ServiceLinks>(), the App's log.
    explicit VoiceClient(App& app, VoiceClientConfig config = {});
    VoiceClient(std::shared_ptr<spdlog::logger> log, LinkMaker makeLink, TicketSource ticket, VoiceClientConfig config = {});
    ~VoiceClient();
    VoiceClient(const VoiceClient&) = delete;
    VoiceClient& operator=(const VoiceClient&) = delete;

    void initialize();
    // Logs out, closes the connection and forgets every session.
    void uninitialize();
    bool initialized() const { return initialized_; }

    // The login session of an account; a session of another account is logged out and dropped
    // first (one login per client).
    LoginSession& loginSession(const AccountId& account);
    LoginSession* currentLogin() const { return login_.get(); }

    DeviceSet& inputDevices() { return input_; }
    DeviceSet& outputDevices() { return output_; }
    void setCaptureSource(std::shared_ptr<CaptureSource> source) { capture_ = std::move(source); }
    void setPlaybackSink(std::shared_ptr<PlaybackSink> sink) { sink_ = std::move(sink); }

    // Pumps the connection, raises what arrived and moves audio both ways; now: the App's clock.
    void service(double now);

    bool linkUp() const { return session_.linkUp(); }
    std::uint64_t framesSent() const { return framesSent_; }

private:
    friend class LoginSession;
    friend class ChannelSession;
    bool ensureLink();
    bool send(const wire::Bytes& msg);
    void later(std::function<void()> fn) { next_.push_back(std::move(fn)); }
    void soon(std::function<void()> fn) { now_.push_back(std::move(fn)); }
    bool onMessage(wire::Msg kind, wire::WireReader& r);
    void onClosed(wire::CloseReason why);
    void setChannelStates(ChannelSession& ch, ConnectionState audio, ConnectionState text);
    void removeParticipant(ChannelSession& ch, const std::string& account);
    ChannelSession* channelById(std::uint32_t id) const;
    void capture(double now);
    void playout(double now);
    void failAll(const std::string& why);

    std::shared_ptr<spdlog::logger> log_;
    LinkMaker makeLink_;
    TicketSource ticket_;
    VoiceClientConfig config_;
    wire::ClientSession session_;
    wire::ClientSession::Handlers handlers_;
    bool initialized_ = false;
    std::unique_ptr<LoginSession> login_;
    std::vector<std::unique_ptr<LoginSession>> retired_;  // dropped sessions, freed at the next service
    std::deque<std::function<void(std::optional<std::string>, std::string)>> tokenWaiters_;
    std::deque<std::string> joining_;
    std::vector<wire::Bytes> pendingOut_;  // made before the link came up  // channel names whose join awaits its answer
    std::vector<std::function<void()>> now_;   // raised at the end of this service
    std::vector<std::function<void()>> next_;  // raised at the start of the next one
    DeviceSet input_;
    DeviceSet output_;
    std::shared_ptr<CaptureSource> capture_;
    std::shared_ptr<PlaybackSink> sink_;
    Encoder encoder_;
    std::vector<std::int16_t> captureFrame_;  // kept: a frame is read every 20 ms
    double clock_ = 0;
    double captureAt_ = -1;
    // Until then no participant has a frame due or a speech hold running out: playout skips the
    // participants. Set back whenever a frame arrives.
    double playoutWake_ = -std::numeric_limits<double>::infinity();
    std::uint16_t seq_ = 0;
    std::uint64_t framesSent_ = 0;
    wire::LifeGuard life_;  // a handler may destroy the client
};

}  // namespace qb::voice
