#pragma once
// The in-process bus: every RXMsg goes synchronously to every subscriber of the App it is
// published in. A subscription belongs to a component and ends when the component is destroyed;
// a message published before a component subscribes never reaches it.
#include <functional>
#include <memory>

#include "match/RXMsg.h"

namespace qb {
class App;
class Component;
}  // namespace qb

class MessageBus {
public:
    using Handler = std::function<void(const std::shared_ptr<RXMsg>&)>;

    static void Publish(qb::App& app, const std::shared_ptr<RXMsg>& msg);
    static void Subscribe(qb::Component& owner, Handler handler);
    // Live subscriptions in the App (for diagnostics and tests).
    static std::size_t SubscriberCount(qb::App& app);
};
