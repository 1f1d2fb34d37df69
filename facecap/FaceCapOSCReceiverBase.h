#pragma once
// Face-capture receivers: an outside sender streams head position, head and eye rotations and
// blend-shape weights over OSC (UDP, port 8080 by default), and the character's head, eyes and
// mesh follow, on the main thread at the frame after each message arrives. The generic receiver
// applies weight i to the mesh's shape i; the custom one maps the sender's indices onto the mesh
// through a FaceCapObject.
//
// Error policy: messages come from outside. The transport drops malformed ones and NaN or
// infinite numbers (platform/osc); here a message with too few arguments of the needed type, a
// shape index outside the mesh or a missing head or eye changes nothing. A receiver set up
// without its mesh logs an error; the custom one then does not listen at all.
#include <memory>
#include <string>
#include <vector>

#include "facecap/BlendShapeMesh.h"
#include "facecap/FaceCapObject.h"
#include "platform/osc/OscReceiver.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"

namespace qb {
class SceneObject;
}

// What both receivers share: the scene references, the port, and the handlers of every address
// but the blend shapes.
class FaceCapOSCReceiverBase : public qb::Component {
public:
    qb::Ref<qb::SceneObject> headTransform, eyeLTransform, eyeRTransform;
    qb::Ref<BlendShapeMesh> blendshapesGeometry;
    int blendshapesCount = 0;
    bool usePositionData = true;
    int _OSCReceiverPort = 8080;
    qb::Ref<qb::OscReceiver> _OSCReceiver;
    // Where to listen and whom to hear (see OscReceiver): every interface and any sender unless
    // the scene narrows them.
    std::string oscBindAddress = "0.0.0.0";
    std::string oscAllowedSender;

    static constexpr const char* _Position = "/HT";
    static constexpr const char* _EulerAngles = "/HR";
    static constexpr const char* _LeftEyeEulerAngles = "/ELR";
    static constexpr const char* _RightEyeEulerAngles = "/ERR";
    static constexpr const char* _Blendshapes = "/W";

    // Sets t's local rotation from Euler angles in degrees, reflected through the plane x = 0
    // (the sender's handedness is the mirror of ours).
    static void ConvertEulerAnglesToLocalSpace(qb::Vec3 e, qb::SceneObject* t);

protected:
    void createReceiver();
    virtual void onBlendshape(const qb::OscMessage& m) = 0;

private:
    void onPosition(const qb::OscMessage& m);
    void onEulerAngles(const qb::OscMessage& m);
    void onEye(const qb::OscMessage& m, const qb::Ref<qb::SceneObject>& eye);
};
