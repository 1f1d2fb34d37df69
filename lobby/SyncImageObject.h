#pragma once
// An object whose pose the room's master client streams to the other players through the
// object's networked view; a reading device jumps to each received pose, with no smoothing.
//
// Error policy: a stream step that does not hold a finite position and a non-zero rotation is
// dropped by the view's reader (logged) and leaves the object where it is.
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace qb {
class NetStream;
}

class SyncImageObject : public qb::Component {
public:
    qb::Vec3 realPos{};
    qb::Quat realRot{};
    float moveSpeed = 0;  // the three fields are not used by the stream step

    void OnSerializeView(qb::NetStream& stream);

protected:
    void onStart() override;
};
