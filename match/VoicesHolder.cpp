/*
 * Serves the newest woken copy as the instance and copies a bundle's clip lists into its fields.
 */
#include "match/VoicesHolder.h"

#include "match/VoicesBundle.h"
#include "platform/runtime/App.h"

VoicesHolder* VoicesHolder::Instance() { return qb::instanceOf<VoicesHolder>(); }

void VoicesHolder::onWake() { qb::claimInstance(*this, qb::InstancePolicy::NewestWins); }

void VoicesHolder::Fill(const VoicesBundle& bundle) {
    Clips* lists[] = {&correctAnswerVoices, &wrongAnswerVoices, &scorredPerfectVoices, &scorredOkayVoices,
                      &scorredBadlyVoices, &correctAnswerAfterSeveralWrongVoices, &startGameVoices};
    // Pairs by index: lists[] must follow the order and count of kListNames.
    for (std::size_t i = 0; i < kListNames.size(); ++i) *lists[i] = bundle.clips(kListNames[i]);
}
