#pragma once
// The room's chat screens: the text chat's canvas (its open button, the panel with the log, the
// input and the send and close buttons), built for a ChatManager already in the scene.
#include "platform/runtime/App.h"

class ChatManager;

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

}  // namespace qb
