/*
 * Starts the panels one after another, then keeps each going through a chain of callbacks: show,
 * pause, hide, pause and Loop again.
 */
#include "presentation/Example.h"

#include "platform/runtime/App.h"

namespace Brindlewick {

void Example::onEnable() {
    list.clear();
    for (auto* p : object().getAllInChildren<UI::JumpInJumpOut>(false)) list.emplace_back(*p);
    startRoutine(StartAll());
}

qb::Routine Example::StartAll() {
    co_await qb::waitSeconds(0.2);
    // Walks a copy, because onEnable may clear and refill list while this routine waits.
    for (auto& ref : std::vector<qb::Ref<UI::JumpInJumpOut>>(list)) {
        if (auto* p = ref.get()) Loop(*p);
        if (startTimeDistance > 0) co_await qb::waitSeconds(startTimeDistance);
    }
}

void Example::Loop(UI::JumpInJumpOut& panel) {
    // The callbacks run much later, when the panel or this component may be gone. They hold
    // references and check them at each step, and the chain ends quietly if one is empty.
    qb::Ref<UI::JumpInJumpOut> ref(panel);
    qb::Ref<Example> self(*this);
    panel.Show([ref, self] {
        auto* p = ref.get();
        auto* me = self.get();
        if (!p || !me) return;
        p->invoke("ExampleHide", me->pauseBeforeRestart, [ref, self] {
            auto* p2 = ref.get();
            if (!p2) return;
            p2->Hide([ref, self] {
                auto* p3 = ref.get();
                auto* me3 = self.get();
                if (!p3 || !me3) return;
                p3->invoke("ExampleShow", me3->pauseBeforeRestart, [ref, self] {
                    auto* p4 = ref.get();
                    auto* me4 = self.get();
                    if (p4 && me4) me4->Loop(*p4);
                });
            });
        });
    });
}

}  // namespace Brindlewick
