#pragma once
// The remapping of a face-capture sender's blend-shape indices onto a mesh: entry j drives the
// mesh's blend shape j from the sender's index `inputIndex`, scaled by `multiplier`. A data asset
// made with the scene; a running receiver works on the copy it took at start.
//
// Error policy: none; an entry whose position is no shape of the mesh is skipped by the receiver.
#include <vector>

#include "facecap/BlendShapeMesh.h"
#include "platform/runtime/Ref.h"

struct FaceCapData {
    int inputIndex = -1;  // matches nothing
    float multiplier = 1;
};

class FaceCapObject {
public:
    std::vector<FaceCapData> data;
    qb::Ref<BlendShapeMesh> sMR;  // kept with the asset; not used

    void AddData(int inputIndex, float multiplier) { data.push_back({inputIndex, multiplier}); }
};
