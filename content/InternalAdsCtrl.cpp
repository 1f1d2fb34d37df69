#include "content/InternalAdsCtrl.h"

#include "platform/runtime/App.h"

InternalAdsCtrl* InternalAdsCtrl::Instance() { return qb::instanceOf<InternalAdsCtrl>(); }

void InternalAdsCtrl::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

bool InternalAdsCtrl::ShowAd() {
    ++showRequests;
    return false;
}
