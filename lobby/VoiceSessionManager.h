#pragma once
// The one point of contact with the voice service. This copy holds only what leaving a match
// needs: the instance that survives scene loads and the client shut-down.
#include "platform/runtime/Component.h"

enum class VoiceLoginState { LoggedOut, LoggingIn, LoggedIn, LoggingOut };

class VoiceSessionManager : public qb::Component {
public:
    // The live instance, or none when no voice session manager exists in this App.
    static VoiceSessionManager* Instance();

    bool HasClient() const { return hasClient_; }
    // Read and written by the lobby around a room's voice channel.
    VoiceLoginState LoginState = VoiceLoginState::LoggedOut;
    // Drops the voice client, as at application quit.
    void UninitializeVoiceClient();

protected:
    void onWake() override;
    void onQuit() override { UninitializeVoiceClient(); }

private:
    bool hasClient_ = true;
};
