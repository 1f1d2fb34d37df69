#pragma once
// Where an App's room and chat clients connect: per App (app.service<ServiceLinks>()). By default
// ENet to host:port; the simulation and the demo set a factory that hands out loopback links.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/realtime/wire/Link.h"
#include "platform/realtime/wire/Protocol.h"

namespace qb::wire {

struct ServiceLinks {
    std::string host = "127.0.0.1";
    std::uint16_t port = 7350;
    std::uint32_t timeoutMs = 10000;
    std::function<std::unique_ptr<ClientLink>(Service)> factory;
    // The App's room session ticket while its room client is connected (empty otherwise): the
    // chat client shows it, and the chat service gives the chat that session's identity.
    std::string sessionTicket;

    std::unique_ptr<ClientLink> make(Service service) const;
};

}  // namespace qb::wire
