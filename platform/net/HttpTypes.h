#pragma once
// Plain values shared by the HTTP client and its callers.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qb {

enum class HttpMethod { Get, Post, Head };

struct HttpHeader {
    std::string name;
    std::string value;
};

// Client-wide limits; every request gets these unless its options say otherwise.
struct HttpSettings {
    double connectTimeoutSeconds = 10;
    double totalTimeoutSeconds = 120;           // whole transfer, redirects included
    std::size_t maxBodyBytes = 512u << 20;      // reply bodies larger than this fail
    long maxRedirects = 5;
    // curl's receive buffer per transfer. The default 16 KiB holds a once-a-frame pump to a few
    // tens of MB/s; a large buffer lets each pump take what the socket holds. With finishInPoll
    // at most 64 KiB is used: such a poll drains the sockets to the end anyway.
    long receiveBufferBytes = 1 << 20;
    // The socket's receive buffer (SO_RCVBUF; the system caps it). Between two pumps the
    // server can only send what this holds, so it bounds a download to about its size per
    // frame. 0 leaves the system's own sizing.
    int socketReceiveBufferBytes = 4 << 20;
    // How long one poll() may keep draining sockets that still have data ready.
    double pumpBudgetSeconds = 0.004;
    // Each poll() waits until every running transfer has ended (or met its timeout): for a
    // simulation whose servers run in the same process, so that when a reply arrives depends on
    // the frames alone, never on the machine's speed, and a seed replays a run exactly.
    bool finishInPoll = false;
};

struct HttpRequestOptions {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::string body;                  // sent as is (UTF-8 text or bytes) by a POST
    std::vector<HttpHeader> headers;   // the only headers the request adds to the protocol's own
    std::optional<double> connectTimeoutSeconds;
    std::optional<double> totalTimeoutSeconds;
    std::optional<std::size_t> maxBodyBytes;
};

}  // namespace qb
