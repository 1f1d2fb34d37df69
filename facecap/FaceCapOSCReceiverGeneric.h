#pragma once
// Applies the sender's blend-shape weight i to the mesh's shape i (see FaceCapOSCReceiverBase).
//
// Error policy: an index from 0 to below blendshapesCount (read from the mesh at start) is
// applied; any other changes nothing. Without a mesh the head and eyes still follow.
#include "facecap/FaceCapOSCReceiverBase.h"

class FaceCapOSCReceiverGeneric : public FaceCapOSCReceiverBase {
protected:
    void onStart() override;
    void onBlendshape(const qb::OscMessage& m) override;
};
