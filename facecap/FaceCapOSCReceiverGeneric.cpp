/*
 * Logs the mesh's shape indices and names at start, which shows what number a sender must use for
 * each shape, and keeps the shape count to bound the index of later weight messages.
 */
#include "facecap/FaceCapOSCReceiverGeneric.h"

#include "platform/runtime/App.h"

void FaceCapOSCReceiverGeneric::onStart() {
    if (auto* mesh = blendshapesGeometry.get()) {
        blendshapesCount = mesh->blendShapeCount();
        std::string line = "Blendshape (" + std::to_string(blendshapesCount) + ") index and name:\n";
        for (int n = 0; n < blendshapesCount; ++n) line += std::to_string(n) + ":" + mesh->blendShapeName(n) + "\n";
        app().log().info("{}", line);
    } else {
        app().log().error("{}: assign a skinned mesh with blend shapes to drive the face", name());
    }
    createReceiver();
}

void FaceCapOSCReceiverGeneric::onBlendshape(const qb::OscMessage& m) {
    const auto i = m.firstInt();
    const auto w = m.firstFloat();
    auto* mesh = blendshapesGeometry.get();
    // The two optionals are tested first, because reading *i from an empty one is undefined.
    if (!i || !w || !mesh || *i < 0 || *i >= blendshapesCount) return;
    // A received weight of 0.25 is set as 25.
    mesh->setBlendShapeWeight(*i, *w * 100.0f);  // the mesh refuses a shape it no longer has
}
