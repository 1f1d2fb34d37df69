#include "lobby/VoiceSessionManager.h"

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

VoiceSessionManager* VoiceSessionManager::Instance() { return qb::instanceOf<VoiceSessionManager>(); }

void VoiceSessionManager::onWake() {
    // A reloaded scene's copy takes over; the older one stays without further use.
    if (auto* old = Instance(); old && old != this)
        app().log().warn("more than one voice session manager in the scene; the newest takes over");
    qb::claimInstance(*this, qb::InstancePolicy::NewestWins);
    if (!object().parent()) object().keepAcrossLoads();
}

void VoiceSessionManager::UninitializeVoiceClient() {
    if (!hasClient_) return;
    app().log().info("<color=green>Voice: </color>: Uninitializing client.");
    hasClient_ = false;
}
