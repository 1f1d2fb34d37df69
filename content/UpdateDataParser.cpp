#include "content/UpdateDataParser.h"

#include "platform/runtime/App.h"

UpdateDataParser* UpdateDataParser::Instance() { return qb::instanceOf<UpdateDataParser>(); }

void UpdateDataParser::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }
