/*
 * Accumulates the angle in a field, scaling each step by frame time: 0.02 seconds adds 2 degrees.
 */
#include "devicekit/Rotate.h"

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

void Rotate::onStart() { angle = object().rotation().euler(); }

void Rotate::onFrame() {
    angle.y += 100.0f * static_cast<float>(app().deltaTime());
    object().setRotation(qb::Quat::fromEuler(angle));
}
