/*
 * Keeps one MatchNetwork pointer per App as a service, null until Set and not owned here.
 */
#include "match/MatchNetwork.h"

#include "platform/runtime/App.h"

namespace {
struct MatchNetworkSlot {
    MatchNetwork* network = nullptr;
};
}  // namespace

MatchNetwork* MatchNetwork::Of(qb::App& app) { return app.service<MatchNetworkSlot>().network; }

void MatchNetwork::Set(qb::App& app, MatchNetwork* network) { app.service<MatchNetworkSlot>().network = network; }
