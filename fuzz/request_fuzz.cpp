// The content server's reading of a request before any file is named: the head's end and bounds
// found as the bytes trickle in, and the decoded path's check. A head scanned piece by piece must
// get the same verdict as the same bytes scanned at once, and an accepted path names no "." or
// ".." segment, no empty segment but a last one, and no control character or backslash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/content/RequestHead.h"
#include "services/content/RequestPath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Small bounds, so that the fuzzer reaches them.
    const qb::HeadLimits limits{64, 48, 256};
    const std::size_t step = 1 + data[0] % 16;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string buf;
    std::size_t scanned = 0;
    std::string why;
    qb::HeadScan verdict = qb::HeadScan::Incomplete;
    for (std::size_t at = 0; at < input.size() && verdict == qb::HeadScan::Incomplete; at += step) {
        buf.append(input.substr(at, step));
        verdict = qb::ScanRequestHead(buf, scanned, limits, why);
    }
    std::size_t fresh = 0;
    std::string whyAtOnce;
    if (qb::ScanRequestHead(buf, fresh, limits, whyAtOnce) != verdict) std::abort();

    const auto path = qb::RequestPath::parse(input);
    if (path.ok()) {
        if (input.empty() || input[0] != '/') std::abort();
        const auto& segments = path.segments();
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const auto& s = segments[i];
            if (s == "." || s == ".." || (s.empty() && i + 1 != segments.size())) std::abort();
            for (char c : s)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') std::abort();
        }
    }
    return 0;
}
