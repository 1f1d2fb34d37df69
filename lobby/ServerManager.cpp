#include "lobby/ServerManager.h"

#include "platform/runtime/App.h"

ServerManager* ServerManager::Instance() { return qb::instanceOf<ServerManager>(); }

void ServerManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void ServerManager::PostReportData() { app().log().info("POSTREPORTDATA"); }
