/*
 * Binds one handler per OSC address and applies the received values to the head and eye
 * transforms. Angles pass through ConvertEulerAnglesToLocalSpace; positions are written as
 * received. Messages with too few floats, or for an object that is not there, change nothing.
 */
#include "facecap/FaceCapOSCReceiverBase.h"

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

void FaceCapOSCReceiverBase::ConvertEulerAnglesToLocalSpace(qb::Vec3 e, qb::SceneObject* t) {
    if (!t) return;
    t->transform().localRotation = qb::Quat::fromEuler(e);
    const qb::Quat q = t->transform().localRotation;
    // Negating all four parts of a quaternion leaves the rotation unchanged, so this equals {x,
    // -y, -z, w}: turns about x stay, turns about y and z reverse. A turn of 30 degrees about y
    // alone becomes -30.
    t->transform().localRotation = {-q.x, q.y, q.z, -q.w};
}

void FaceCapOSCReceiverBase::createReceiver() {
    auto& osc = object().add<qb::OscReceiver>();
    _OSCReceiver = osc;
    osc.bindAddress = oscBindAddress;
    osc.allowedSender = oscAllowedSender;
    osc.setLocalPort(_OSCReceiverPort);
    if (usePositionData) osc.bind(_Position, [this](const qb::OscMessage& m) { onPosition(m); });
    osc.bind(_EulerAngles, [this](const qb::OscMessage& m) { onEulerAngles(m); });
    osc.bind(_LeftEyeEulerAngles, [this](const qb::OscMessage& m) { onEye(m, eyeLTransform); });
    osc.bind(_RightEyeEulerAngles, [this](const qb::OscMessage& m) { onEye(m, eyeRTransform); });
    osc.bind(_Blendshapes, [this](const qb::OscMessage& m) { onBlendshape(m); });
}

void FaceCapOSCReceiverBase::onPosition(const qb::OscMessage& m) {
    auto f = m.floats(3);
    auto* head = headTransform.get();
    if (!f || !head) return;
    head->transform().localPosition = {(*f)[0], (*f)[1], (*f)[2]};
}

void FaceCapOSCReceiverBase::onEulerAngles(const qb::OscMessage& m) {
    if (auto f = m.floats(3)) ConvertEulerAnglesToLocalSpace({(*f)[0], (*f)[1], (*f)[2]}, headTransform.get());
}

void FaceCapOSCReceiverBase::onEye(const qb::OscMessage& m, const qb::Ref<qb::SceneObject>& eye) {
    // Eye messages carry two angles; the third is set to 0.
    if (auto f = m.floats(2)) ConvertEulerAnglesToLocalSpace({(*f)[0], (*f)[1], 0}, eye.get());
}
