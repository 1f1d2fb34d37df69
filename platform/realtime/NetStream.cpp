/*
 * Packs floats into integer arguments bit for bit and unpacks them in the same order, with vectors
 * and rotations going through the single-float calls so that the checks stay in one place.
 */
#include "platform/realtime/NetStream.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace qb {

void NetStream::sendNext(float v) { values_.emplace_back(std::bit_cast<std::int32_t>(v)); }
void NetStream::sendNext(Vec3 v) {
    sendNext(v.x);
    sendNext(v.y);
    sendNext(v.z);
}
void NetStream::sendNext(Quat q) {
    sendNext(q.x);
    sendNext(q.y);
    sendNext(q.z);
    sendNext(q.w);
}

float NetStream::receiveFloat() {
    if (failed_ || pos_ >= values_.size()) {
        failed_ = true;
        return 0;
    }
    const auto* i = std::get_if<int>(&values_[pos_++]);
    // An argument that is not an integer becomes NaN, so the finite check below refuses it
    // together with sent NaNs and infinities.
    const float v = i ? std::bit_cast<float>(static_cast<std::int32_t>(*i)) : NAN;
    if (!std::isfinite(v)) {
        failed_ = true;
        return 0;
    }
    return v;
}

Vec3 NetStream::receiveVec3() {
    const float x = receiveFloat(), y = receiveFloat(), z = receiveFloat();
    return {x, y, z};
}

Quat NetStream::receiveQuat() {
    const float x = receiveFloat(), y = receiveFloat(), z = receiveFloat(), w = receiveFloat();
    return {x, y, z, w};
}

}  // namespace qb
