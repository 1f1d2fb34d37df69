// The UTF-8 and UTF-16 helpers against each other and against ICU's strict conversion: the same
// verdict on validity, a decoding that walks every byte once, UTF-16 offsets that add up, and a
// log-safe form that is valid UTF-8 without control characters whatever goes in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unicode/ustring.h>

#include "platform/text/Text.h"
#include "platform/ui/Utf.h"

namespace {

bool icuValid(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no substitute, ill-formed input is an error.
    u_strFromUTF8WithSub(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), U_SENTINEL, nullptr, &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    const bool valid = qb::text::isValidUtf8(s);
    if (valid != icuValid(s)) std::abort();

    // The sequence walk covers every byte exactly when the text is valid.
    std::size_t i = 0;
    bool walked = true;
    while (i < s.size()) {
        const std::size_t n = qb::text::utf8SequenceAt(s, i);
        if (n == 0) {
            walked = false;
            break;
        }
        i += n;
    }
    if (walked != valid) std::abort();

    const std::string safe = qb::text::logSafe(s);
    if (!qb::text::isValidUtf8(safe)) std::abort();
    for (unsigned char c : safe)
        if (c < 0x20 || c == 0x7f) std::abort();

    const auto chars = qb::utf::decode(s);
    int units = 0;
    int lastByte = -1;
    for (const auto& c : chars) {
        if (c.u16 != units || c.byte <= lastByte || c.byte >= static_cast<int>(s.size())) std::abort();
        lastByte = c.byte;
        units += qb::utf::utf16Units(c.cp);
    }
    if (units != qb::utf::utf16Length(s)) std::abort();
    for (const auto& c : chars)
        if (qb::utf::byteOffsetOfUtf16(s, c.u16) != static_cast<std::size_t>(c.byte)) std::abort();
    if (qb::utf::byteOffsetOfUtf16(s, units + 5) != s.size() || qb::utf::byteOffsetOfUtf16(s, -3) != 0) std::abort();
    if (valid && qb::utf::encode(qb::utf::toUtf32(s)) != s) std::abort();
    return 0;
}
