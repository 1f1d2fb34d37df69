/*
 * Carries messages through the App's MessageBroker, with the shared pointer to RXMsg as the one
 * type for publishing and subscribing, and drops null messages so handlers can read msgID()
 * unchecked.
 */
#include "match/MessageBus.h"

#include "platform/runtime/App.h"
#include "platform/rx/MessageBroker.h"

void MessageBus::Publish(qb::App& app, const std::shared_ptr<RXMsg>& msg) {
    if (!msg) return;
    app.callInto([&] { app.service<qb::MessageBroker>().publish<std::shared_ptr<RXMsg>>(msg); });
}

void MessageBus::Subscribe(qb::Component& owner, Handler handler) {
    owner.app().service<qb::MessageBroker>().subscribe<std::shared_ptr<RXMsg>>(owner, std::move(handler));
}

std::size_t MessageBus::SubscriberCount(qb::App& app) {
    return app.service<qb::MessageBroker>().subscriberCount<std::shared_ptr<RXMsg>>();
}
