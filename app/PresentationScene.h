#pragma once
// The presentation's part of the game scene: the right-to-left controller over every UI root
// built so far, and the content pipeline's hook that re-runs it after a download.
#include "platform/runtime/App.h"

namespace qb {

void BuildPresentation(App& app);

}  // namespace qb
