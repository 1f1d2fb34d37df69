/*
 * Schedules one delayed call at start that destroys the owning object.
 */
#include "devicekit/GetDestroyed.h"

#include "platform/runtime/App.h"

void GetDestroyed::onStart() {
    invoke("GetDestroyed", lifetime, [this] { app().destroy(object()); });
}
