/*
 * Hands out a client link from the factory when one is set, otherwise an ENet link.
 */
#include "platform/realtime/wire/ServiceLinks.h"

#include "platform/realtime/wire/EnetClientLink.h"

namespace qb::wire {

std::unique_ptr<ClientLink> ServiceLinks::make(Service service) const {
    if (factory) return factory(service);
    return std::make_unique<EnetClientLink>(host, port, timeoutMs);
}

}  // namespace qb::wire
