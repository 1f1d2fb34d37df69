/*
 * Turns two App phase hooks into stream emissions; the destructor removes both, as their callbacks
 * capture this.
 */
#include "platform/rx/FrameStreams.h"

namespace qb {

FrameStreams::FrameStreams(App& app)
    : app_(app),
      frameHook_(app.addHook(Phase::Tweens, [this] { frame_.emit(); })),
      fixedHook_(app.addHook(Phase::FixedStep, [this] { fixed_.emit(); })) {}

FrameStreams::~FrameStreams() {
    app_.removeHook(frameHook_);
    app_.removeHook(fixedHook_);
}

}  // namespace qb
