/*
 * Answers whether a network is available, from a forced-off switch, a configured mode or the
 * system's interface list. The switch is checked first, so it beats even the Always mode.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace qb {

bool Reachability::hasNetwork() const {
    if (forcedOff_) return false;
    switch (mode_) {
        case ReachabilityMode::Always: return true;
        case ReachabilityMode::Never: return false;
        case ReachabilityMode::Interfaces: break;
    }
    return interfacesUp();
}

// Stops at the first interface that qualifies; a failed query counts as no network.
bool Reachability::interfacesUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // An interface may be listed without an address, and its family could not be read then.
        if (!a->ifa_addr) continue;
        const unsigned flags = a->ifa_flags;
        if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            up = true;
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            // A link-local address alone reaches no server.
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            up = !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr);
        }
    }
    freeifaddrs(list);
    return up;
}

// On unknown or null text, out keeps its old value.
bool Reachability::parseMode(const char* text, ReachabilityMode& out) {
    if (!text) return false;
    if (std::strcmp(text, "interfaces") == 0) out = ReachabilityMode::Interfaces;
    else if (std::strcmp(text, "always") == 0) out = ReachabilityMode::Always;
    else if (std::strcmp(text, "never") == 0) out = ReachabilityMode::Never;
    else return false;
    return true;
}

}  // namespace qb
