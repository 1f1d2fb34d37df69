#include "content/QuizLoader.h"

#include "platform/runtime/App.h"

QuizLoader* QuizLoader::Instance() { return qb::instanceOf<QuizLoader>(); }

void QuizLoader::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject); }
