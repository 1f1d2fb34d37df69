#include "match/MessageBus.h"

#include "platform/runtime/App.h"
#include "platform/rx/MessageBroker.h"

void MessageBus::Publish(qb::App& app, const std::shared_ptr<RXMsg>& msg) {
    if (!msg) return;
    app.callInto([&] { qb::MessageBroker::of(app).publish<std::shared_ptr<RXMsg>>(msg); });
}

void MessageBus::Subscribe(qb::Component& owner, Handler handler) {
    qb::MessageBroker::of(owner.app()).subscribe<std::shared_ptr<RXMsg>>(owner, std::move(handler));
}

std::size_t MessageBus::SubscriberCount(qb::App& app) {
    return qb::MessageBroker::of(app).subscriberCount<std::shared_ptr<RXMsg>>();
}
