#pragma once
// The one point of contact with the voice service. This copy holds only what leaving a match
// needs: the instance that survives scene loads and the client shut-down.
#include "platform/runtime/Component.h"

class VoiceSessionManager : public qb::Component {
public:
    // The live instance, or none when no voice session manager exists in this App.
    static VoiceSessionManager* Instance();

    bool HasClient() const { return hasClient_; }
    // Drops the voice client, as at application quit.
    void UninitializeVoiceClient();

protected:
    void onWake() override;
    void onQuit() override { UninitializeVoiceClient(); }

private:
    bool hasClient_ = true;
};
