#pragma once
// The one point of contact with the voice service: logs the player in under a display name
// (a fresh account name per login), joins voice channels, sends their text lines, disconnects,
// logs out and shuts the client down, and turns the service's notifications into its own events.
// One instance survives scene loads; a reloaded scene's copy takes over.
//
// Tokens are asked of the service, which grants a channel's only to members of its room: the
// client holds no signing key. Placeholder settings make voice unavailable (logged at start);
// a login then does nothing.
//
// Error policy: service failures are logged and end the operation; nothing throws except
// SendMatchStatusMessage, whose bad arguments raise std::invalid_argument to the caller.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Connection.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Ref.h"
#include "platform/voice/VoiceClient.h"

using VoiceLoginState = qb::voice::LoginState;

class VoiceSessionManager : public qb::Component {
public:
    using ChannelId = qb::voice::ChannelId;
    using ParticipantPtr = qb::voice::ParticipantPtr;
    using TextLine = qb::voice::TextLine;

    enum class ChatCapability { TextOnly = 0, AudioOnly = 1, TextAndAudio = 2 };
    enum class MatchStatus { Open = 0, Closed = 1 };
    enum class ChangedProperty { None = 0, Speaking = 1, Typing = 2, Muted = 3 };

    static constexpr const char* kPlaceholderServer = "https://voice.example.invalid";
    static constexpr const char* kPlaceholderText = "replace-me";

    // The live instance, or none when no voice session manager exists in this App.
    static VoiceSessionManager* Instance();

    // Events: (user name = account name, channel, value / participant), (sender display name, line).
    qb::EventList<std::string, ChannelId, bool> OnSpeechDetectedEvent;
    qb::EventList<std::string, ChannelId, bool> OnAudioEnergyChangedEvent;
    qb::EventList<std::string, ChannelId, ParticipantPtr> OnParticipantAddedEvent;
    qb::EventList<std::string, ChannelId, ParticipantPtr> OnParticipantRemovedEvent;
    qb::EventList<std::string, TextLine> OnTextMessageLogReceivedEvent;
    qb::EventList<std::string, TextLine> OnSessionArchiveMessageReceivedEvent;
    qb::EventList<> OnUserLoggedInEvent;
    qb::EventList<> OnUserLoggedOutEvent;

    // Settings (scene values).
    std::string _server = kPlaceholderServer;
    std::string _domain = kPlaceholderText;
    std::string _tokenIssuer = kPlaceholderText;
    double _tokenExpiration = 90;  // the service's token lifetime; tokens are its to sign
    // The microphone and speaker ends; headless runs give a tone or file and a counting sink.
    std::shared_ptr<qb::voice::CaptureSource> captureSource;
    std::shared_ptr<qb::voice::PlaybackSink> playbackSink;
    qb::voice::VoiceClientConfig clientConfig;

    // The last state the service reported for the login session; the lobby writes it too.
    VoiceLoginState LoginState = VoiceLoginState::LoggedOut;

    void ReassignVoiceInstance();
    void Login(const std::string& displayName);
    void Logout();
    void JoinChannel(const std::string& channelName, qb::voice::ChannelType type, ChatCapability capability, bool transmit);
    void SendTextMessage(const std::string& messageToSend, const ChannelId& channel);
    void SendMatchStatusMessage(MatchStatus status, const std::string& playerIp, const ChannelId& channel);
    void DisconnectAllChannels();
    void UninitializeVoiceClient();

    bool HasClient() const { return client_ != nullptr; }
    bool VoiceAvailable() const { return available_; }
    qb::voice::VoiceClient* client() const { return client_.get(); }
    qb::voice::LoginSession* LoginSession() const;
    // The login session's channel sessions by channel name; none while there is no login session.
    const std::map<std::string, std::unique_ptr<qb::voice::ChannelSession>>* ActiveChannels() const;
    // Every active channel session, in name order, taken now: safe to walk while handlers remove some.
    std::vector<qb::voice::ChannelSession*> ActiveChannelList() const;
    qb::voice::DeviceSet* AudioInputDevices() const;
    qb::voice::DeviceSet* AudioOutputDevices() const;
    const qb::voice::AccountId& AccountId() const { return accountId_; }

protected:
    void onWake() override;
    void onStart() override;
    void onFrame() override;
    void onQuit() override { UninitializeVoiceClient(); }
    void onDestroy() override { UninitializeVoiceClient(); }

private:
    qb::voice::VoiceClient& ensureClient();
    void onLoginState(VoiceLoginState state);
    void watch(qb::voice::ChannelSession& ch);
    void unwatch(const std::string& channelName);
    void onChannelProperty(const std::string& name, qb::voice::ChannelProperty what);
    void info(const std::string& text);
    void error(const std::string& text);

    std::unique_ptr<qb::voice::VoiceClient> client_;
    qb::voice::AccountId accountId_;
    qb::Connection stateHandler_;
    std::map<std::string, std::vector<qb::Connection>> channelHandlers_;
    bool available_ = true;
};
