#pragma once
// The show/hide animation's demo: every panel at or under the object shows in turn and then loops
// in and out for ever, with a pause between each show and hide.
//
// Errors: none.
#include <vector>

#include "platform/runtime/Ref.h"
#include "presentation/JumpInJumpOut.h"

namespace Brindlewick {

class Example : public qb::Component {
public:
    float startTimeDistance = 0.2f;
    float pauseBeforeRestart = 1;
    std::vector<qb::Ref<UI::JumpInJumpOut>> list;

protected:
    void onEnable() override;

private:
    qb::Routine StartAll();
    void Loop(UI::JumpInJumpOut& panel);
};

}  // namespace Brindlewick
