/*
 * Works on its own copy of the remapping, taken when the component starts, and walks that whole
 * copy for each weight message, so one incoming index can drive several shapes.
 */
#include "facecap/FaceCapOSCReceiverCustom.h"

#include "platform/runtime/App.h"

void FaceCapOSCReceiverCustom::onStart() {
    auto* mesh = blendshapesGeometry.get();
    if (!mesh || !faceCapRemapperObject) {
        app().log().error("{}: assign both a remapping asset and a skinned mesh with blend shapes; not listening",
                          name());
        return;
    }
    app().log().info("Amount of configured remappings: {}", faceCapRemapperObject->data.size());
    blendshapesCount = mesh->blendShapeCount();
    remappingData = faceCapRemapperObject->data;
    if (remappingData.size() > static_cast<std::size_t>(blendshapesCount))
        app().log().warn("{}: {} remappings for a mesh of {} blend shapes; the ones past its shapes are skipped",
                         name(), remappingData.size(), blendshapesCount);
    createReceiver();
}

void FaceCapOSCReceiverCustom::onBlendshape(const qb::OscMessage& m) {
    const auto i = m.firstInt();
    const auto w = m.firstFloat();
    auto* mesh = blendshapesGeometry.get();
    if (!i || !w || !mesh) return;
    const std::size_t shapes = static_cast<std::size_t>(mesh->blendShapeCount());
    // An entry's position is the index of the shape it drives, so the loop ends at the shorter of
    // list and mesh; the mesh is asked for its count at every message.
    for (std::size_t j = 0; j < remappingData.size() && j < shapes; ++j) {
        const FaceCapData& e = remappingData[j];
        // A weight of 0.8 with multiplier 0.5 sets the shape to 40. The loop goes on after a
        // match, since later entries may name the same index.
        if (e.inputIndex == *i) mesh->setBlendShapeWeight(static_cast<int>(j), *w * (e.multiplier * 100.0f));
    }
}
