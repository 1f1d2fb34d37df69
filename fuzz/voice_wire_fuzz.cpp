// Every voice message decoder over arbitrary bytes: the first byte picks the record.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/voice/VoiceWire.h"

// Each case decodes the bytes after the first into a fresh record and drops the result, so refused
// input is no failure; only a crash or a sanitizer report is.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qb::voice;
    // With no bytes, data[0] would be out of bounds and size - 1 would wrap to a huge length.
    if (size == 0) return 0;
    qb::wire::WireReader r(std::span<const std::uint8_t>(data + 1, size - 1));
    switch (data[0] % 11) {
        case 0: { TokenRequestRecord m; decode(r, m); break; }
        case 1: { TokenRecord m; decode(r, m); break; }
        case 2: { LoginRecord m; decode(r, m); break; }
        case 3: { LoggedInRecord m; decode(r, m); break; }
        case 4: { JoinRecord m; decode(r, m); break; }
        case 5: { ChannelStateRecord m; decode(r, m); break; }
        case 6: { ParticipantRecord m; decode(r, m); break; }
        case 7: { ParticipantGoneRecord m; decode(r, m); break; }
        case 8: { SendTextRecord m; decode(r, m); break; }
        case 9: { LineRecord m; decode(r, m); break; }
        // Takes remainder 10, for example a first byte of 21.
        default: { AudioRecord m; decode(r, m); break; }
    }
    return 0;
}
