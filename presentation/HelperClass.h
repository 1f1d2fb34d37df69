#pragma once
// One small extension of the show/hide animation's namespace.
//
// Errors: none.
#include "platform/runtime/Math.h"

namespace Brindlewick::UI {

struct HelperClass {
    static qb::Vec3 FillVector3(float f) { return {f, f, f}; }
};

}  // namespace Brindlewick::UI
