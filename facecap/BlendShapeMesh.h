#pragma once
// A character mesh's blend shapes as the face-capture receivers drive them: named shapes, each
// with a weight from 0 to 100. It stands in for a skinned mesh; nothing draws it.
//
// Error policy: an index outside the shapes is refused (false) and changes nothing.
#include <string>
#include <vector>

#include "platform/runtime/Component.h"

class BlendShapeMesh : public qb::Component {
public:
    void setShapes(std::vector<std::string> names) {
        names_ = std::move(names);
        weights_.assign(names_.size(), 0.0f);
    }
    int blendShapeCount() const { return static_cast<int>(names_.size()); }
    const std::string& blendShapeName(int i) const { return names_.at(static_cast<std::size_t>(i)); }
    bool setBlendShapeWeight(int i, float weight) {
        if (i < 0 || i >= blendShapeCount()) return false;
        weights_[static_cast<std::size_t>(i)] = weight;
        return true;
    }
    float blendShapeWeight(int i) const {
        return i >= 0 && i < blendShapeCount() ? weights_[static_cast<std::size_t>(i)] : 0.0f;
    }

private:
    std::vector<std::string> names_;
    std::vector<float> weights_;
};
