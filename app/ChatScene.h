#pragma once
// The room's chat screens: the text chat's canvas (its open button, the panel with the log, the
// input and the send and close buttons), built for a ChatManager already in the scene.
#include "platform/runtime/App.h"

#include <string>

class ChatManager;
class VoiceChatManager;
class VoiceSessionManager;

namespace qb {

class Button;
class InputField;
class Label;

struct ChatSceneParts {
    SceneObject* canvas = nullptr;
    Button* openButton = nullptr;
    Button* sendButton = nullptr;
    Button* closeButton = nullptr;
    InputField* input = nullptr;
    Label* log = nullptr;
};

ChatSceneParts BuildChatScene(App& app, ChatManager& chat);

// The voice service's settings: the address it is reached at (informational: the client goes
// where the room service is) and the issuer and domain of accounts and channels. Left at the
// placeholders, voice chat is unavailable.
struct VoiceSceneOptions {
    bool enabled = true;
    std::string server;
    std::string issuer;
    std::string domain;
};

struct VoiceSceneParts {
    VoiceSessionManager* session = nullptr;
    VoiceChatManager* controls = nullptr;
    SceneObject* chatMenu = nullptr;
    SceneObject* micButton = nullptr;
    SceneObject* speakerButton = nullptr;
    Button* textChatButton = nullptr;
    Button* voiceChatButton = nullptr;
};

// The voice session manager (unless one lives already) and the voice controls: the chat menu
// with the text-chat and voice-chat buttons, the microphone and speaker toggles with their
// "On" and "Off" labels, and the two panels.
VoiceSceneParts BuildVoiceScene(App& app, const VoiceSceneOptions& options);

}  // namespace qb
