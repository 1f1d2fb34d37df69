#pragma once
// The second start mode's screens: the registration screen (name, e-mail, age, submit, the
// invalid-e-mail note and the waiting-for-approval view), the image viewer and the waiting screen,
// all hidden until a mode is chosen; and the kept RegistrationMngr pointed at them.
#include "lobby/RegistrationMngr.h"
#include "platform/runtime/App.h"

namespace qb {

// Builds the screens in the App's current scene and binds them to RegistrationMngr::Instance()
// (a reloaded scene's copy of the manager removes itself; the kept one gets the new screens).
RegistrationMngr::SceneRefs BuildRegistrationScreen(App& app);

}  // namespace qb
