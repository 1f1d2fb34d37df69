/*
 * Checks the head of a request in the bytes received so far, line by line, carrying the start of
 * the first unchecked line in `scanned` from call to call.
 */
#include "services/content/RequestHead.h"

namespace qb {

HeadScan ScanRequestHead(std::string_view buf, std::size_t& scanned, const HeadLimits& limits, std::string& why) {
    std::size_t pos = scanned;
    for (;;) {
        const bool requestLine = pos == 0;
        const std::size_t limit = requestLine ? limits.requestLine : limits.headerLine;
        const std::size_t nl = buf.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? buf.size() : nl + 1;
        // Without a newline, end is the end of buf, so an unfinished line is bounded too: 8001
        // bytes with no newline exceed a limit of 8000.
        if (end - pos > limit) {
            why = std::string(requestLine ? "the request line" : "a header line") + " is over " + std::to_string(limit) + " bytes";
            return HeadScan::TooLarge;
        }
        if (end > limits.total) {
            why = "the request line and headers are over " + std::to_string(limits.total) + " bytes";
            return HeadScan::TooLarge;
        }
        if (nl == std::string_view::npos) {
            // Kept at the start of the unfinished line, not at the end of buf, so the next call
            // measures that line in full.
            scanned = pos;
            return HeadScan::Incomplete;
        }
        // httplib ends the head at the first empty line that ends with CRLF.
        if (!requestLine && end - pos == 2 && buf[pos] == '\r') {
            scanned = 0;
            return HeadScan::Whole;
        }
        pos = end;
    }
}

}  // namespace qb
