#pragma once
// Maps the sender's blend-shape indices onto the mesh through a remapping asset copied at start:
// every entry j naming index i drives the mesh's shape j, scaled by its multiplier.
//
// Error policy: without its mesh or its asset it logs an error and does not listen; entries
// past the mesh's shapes are skipped.
#include <memory>
#include <vector>

#include "facecap/FaceCapObject.h"
#include "facecap/FaceCapOSCReceiverBase.h"

class FaceCapOSCReceiverCustom : public FaceCapOSCReceiverBase {
public:
    std::shared_ptr<const FaceCapObject> faceCapRemapperObject;
    std::vector<FaceCapData> remappingData;

protected:
    void onStart() override;
    void onBlendshape(const qb::OscMessage& m) override;
};
