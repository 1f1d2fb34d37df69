#pragma once
// One step of a networked view's observed-object stream: the writing device sends values in an
// order, the reading devices receive them in the same order. Numbers travel as the bit patterns
// of 32-bit floats in the remote procedure's integer arguments.
//
// Errors: a read past the sent values, or of a value that is not a finite number, fails; the
// failure latches and later reads give zeros, so a reader reads a whole record and checks once.
#include <cstddef>

#include "platform/realtime/RoomTypes.h"
#include "platform/runtime/Math.h"

namespace qb {

class NetStream {
public:
    static NetStream writer() { return NetStream(true, {}); }
    static NetStream reader(RpcArgs values) { return NetStream(false, std::move(values)); }

    bool isWriting() const { return writing_; }
    bool isReading() const { return !writing_; }

    void sendNext(float v);
    void sendNext(Vec3 v);
    void sendNext(Quat q);

    float receiveFloat();
    Vec3 receiveVec3();
    Quat receiveQuat();
    bool failed() const { return failed_; }
    // The reader's values all read and none failed.
    bool complete() const { return !failed_ && pos_ == values_.size(); }

    const RpcArgs& values() const { return values_; }

private:
    NetStream(bool writing, RpcArgs values) : writing_(writing), values_(std::move(values)) {}

    bool writing_;
    RpcArgs values_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace qb
