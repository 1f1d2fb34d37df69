/*
 * Gives each close reason a short phrase for people to read.
 */
#include "platform/realtime/wire/Link.h"

namespace qb::wire {

const char* toString(CloseReason r) {
    switch (r) {
        case CloseReason::None: return "none";
        case CloseReason::LocalClose: return "closed here";
        case CloseReason::RemoteClose: return "closed by the other side";
        case CloseReason::Timeout: return "timed out";
        case CloseReason::ConnectFailed: return "could not connect";
        case CloseReason::Overflow: return "cut off: too much sent to it waited unread";
    }
    // Reached only by a value outside the enum, such as one cast from a number.
    return "unknown";
}

}  // namespace qb::wire
