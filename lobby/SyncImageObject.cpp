/*
 * One callback registered with the view serves both directions: it writes the pose when the stream
 * is writing, and otherwise reads and applies it.
 */
#include "lobby/SyncImageObject.h"

#include <cmath>

#include "platform/realtime/NetView.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

void SyncImageObject::onStart() {
    auto* view = object().get<qb::NetView>();
    if (!view) {
        app().log().error("SyncImageObject on {}: no networked view observes it", object().name());
        return;
    }
    view->observe(*this, [this](qb::NetStream& s) { OnSerializeView(s); });
}

void SyncImageObject::OnSerializeView(qb::NetStream& stream) {
    if (stream.isWriting()) {
        stream.sendNext(object().position());
        stream.sendNext(object().rotation());
        return;
    }
    // Read in the order it was written, position then rotation.
    const qb::Vec3 position = stream.receiveVec3();
    const qb::Quat rotation = stream.receiveQuat();
    const float norm = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                 rotation.w * rotation.w);
    // Both values are checked before either is applied, so a bad step cannot leave half a pose;
    // normalizing a near-zero rotation would divide by almost nothing.
    if (stream.failed() || norm < 1e-6f) return;
    object().setPosition(position);
    object().setRotation(rotation.normalized());
}
