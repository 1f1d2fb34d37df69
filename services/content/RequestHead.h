#pragma once
// Finds the end of a request's head (request line and headers) in the bytes received so far,
// with each line and the head in total bounded, before httplib reads it. Called again as more
// bytes arrive; `scanned` carries how far whole lines were already checked, so each byte is
// looked at about once however slowly the head comes.
//
// Errors: none thrown; a head over a bound is TooLarge with the reason in `why`.
#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

struct HeadLimits {
    std::size_t requestLine = 8000;  // bytes, line end included
    std::size_t headerLine = 8000;
    std::size_t total = 32 * 1024;   // request line and headers together
};

enum class HeadScan { Incomplete, Whole, TooLarge };

// `scanned` starts at 0 for a new head and is 0 again once it is Whole.
HeadScan ScanRequestHead(std::string_view buf, std::size_t& scanned, const HeadLimits& limits, std::string& why);

}  // namespace qb
