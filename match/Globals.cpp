/*
 * Gives the match one shared Globals component, claimed on waking.
 */
#include "match/Globals.h"

#include "platform/runtime/App.h"

Globals* Globals::Instance() { return qb::instanceOf<Globals>(); }

void Globals::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }
