#include "lobby/RegistrationMngr.h"

#include "platform/runtime/App.h"

RegistrationMngr* RegistrationMngr::Instance() { return qb::instanceOf<RegistrationMngr>(); }

void RegistrationMngr::onWake() {
    if (qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject) && !object().parent()) object().keepAcrossLoads();
}
