#pragma once
// Faults the content server plays on chosen paths, so tests can see how clients cope.
//
// A pattern is an exact request path ("/api/v1/campaigns"), or a prefix ending in "*"
// ("/media/*"; "*" alone matches every path). The exact pattern wins, then the longest prefix.
// In JSON (the program's --faults file, or --fault PATTERN=JSON):
//   { "/api/v1/campaigns": { "delaySeconds": 1.5, "status": 503 },
//     "/media/*":          { "cutAfterBytes": 100 },
//     "/privacypolicy/en.txt": { "dropConnection": true } }
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

struct ContentFault {
    double delaySeconds = 0;                     // wait before answering
    int status = 0;                              // answer with this status instead (0: no)
    std::optional<std::uint64_t> cutAfterBytes;  // send this much of the body, then close
    bool dropConnection = false;                 // close without any reply (after the delay)
};

class ContentFaults {
public:
    using Entry = std::pair<std::string, ContentFault>;

    void set(std::string pattern, ContentFault fault);
    void clear(const std::string& pattern);
    void clearAll();
    std::optional<ContentFault> match(std::string_view path) const;
    std::vector<Entry> list() const;

    // Reads a JSON object of pattern -> fault. False, with the reason, on anything else.
    static bool parseJson(std::string_view text, std::vector<Entry>& out, std::string& error);

private:
    mutable std::mutex mutex_;
    std::map<std::string, ContentFault, std::less<>> faults_;
};

}  // namespace qb
