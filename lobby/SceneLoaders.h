#pragma once
// Small scene components: two loaders of a scene by name, and a player-controls stub.
// Error policy: a scene name the App does not know is the App's to report.
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/PointerHandlers.h"

// Loads "Skirrow_MainGame" on its first fixed step, once.
class ReloadMainScene : public qb::Component {
public:
    bool isInited = false;

protected:
    void onFixedStep() override;
};

// ActivateTallgroveScene loads "Tallgrove"; a pointer press on the object logs "touch".
class Loading : public qb::Component, public qb::PointerDownHandler {
public:
    void ActivateTallgroveScene();
    void onPointerDown(qb::PointerEvent& e) override;
};

// Shows its controls at start when they are set; nothing else.
class PlayerMovement : public qb::Component {
public:
    qb::Ref<qb::SceneObject> playerUIControls, LocalPlayerInstance, player;
    float speed = 0.1f;
    float rotationSpeed = 0.1f;

protected:
    void onStart() override;
};
