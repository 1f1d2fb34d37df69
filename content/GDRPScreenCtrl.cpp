#include "content/GDRPScreenCtrl.h"

#include "platform/runtime/App.h"

GDRPScreenCtrl* GDRPScreenCtrl::Instance() { return qb::instanceOf<GDRPScreenCtrl>(); }

void GDRPScreenCtrl::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }
