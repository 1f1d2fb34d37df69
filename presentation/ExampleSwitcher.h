#pragma once
// Steps through a list of demo objects: the current one goes inactive, the next one active.
//
// Errors: none; a missing or empty list does nothing.
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/runtime/SceneObject.h"

namespace Brindlewick {

class ExampleSwitcher : public qb::Component {
public:
    std::vector<qb::Ref<qb::SceneObject>> examples;
    int currentExampleIndex = 0;

    void NextSample() {
        if (examples.empty()) return;
        const int n = static_cast<int>(examples.size());
        if (currentExampleIndex < 0 || currentExampleIndex >= n) currentExampleIndex = 0;
        if (auto* o = examples[static_cast<std::size_t>(currentExampleIndex)].get()) o->setActive(false);
        currentExampleIndex = (currentExampleIndex + 1) % n;
        if (auto* o = examples[static_cast<std::size_t>(currentExampleIndex)].get()) o->setActive(true);
    }
};

}  // namespace Brindlewick
