#pragma once
// The local content server: serves a content folder over HTTP and stores posted session
// reports. The same core runs in `quizbingo-content` and in-process (the demo, the tests).
//
// Routes, for a content root R:
//   GET  /api/v1/campaigns?gameId=<digits>   the catalogue file R/api/v1/campaigns.json, with
//                                            every "{{BASE_URL}}" replaced by the base address
//                                            the client used (see ContentServerOptions::baseUrl)
//   GET  /<path>                             any regular file under R: media, the texts under
//                                            /termsandConditions/ and /privacypolicy/, the
//                                            bundles under /distancelearning/voicesbundlesstorage/
//   POST /api/v1/session_result              Content-Type application/json, a JSON body of at
//                                            most maxReportBytes: stored whole, byte for byte,
//                                            as a new file in the reports folder (written to a
//                                            temporary name, synced, then renamed, so a crash
//                                            leaves no part of a report); the reply (201) names
//                                            the file:
//                                            {"status":"stored","file":"report-...json","bytes":N}
// The catalogue is filled in once for each change of its file (and each base address) and the
// filled bytes are served from memory.
// HEAD is answered like GET. Refusals, each logged at warn level:
//   400 a malformed path: "." or ".." segments (also as %2e%2e), "//", backslashes, control
//       characters, a target that is not an absolute path; a catalogue request without a
//       numeric gameId; a report body that is not JSON
//   404 no such file (also: a directory, a file outside R once links are followed, a file in
//       the reports folder)
//   405 a known method the path does not take (PUT, DELETE, POST of a file, GET of the report
//       route...), with an Allow header; 501 a method the server does not know
//   413 a report body over maxReportBytes; 415 a report whose Content-Type is not JSON
//   507 a report beyond maxReports files or maxReportsBytes bytes in the reports folder
//   and the connection bounds of ConnectionServer.h (431, 408, 503).
// A 400 ends the connection. Refusals log the path without its query. Nothing outside R is
// ever served. Sockets use TCP_NODELAY.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/content/ContentFaults.h"

namespace spdlog {
class logger;
}

namespace qb {

struct ContentServerOptions {
    std::filesystem::path root;
    std::filesystem::path reportsDir;   // empty: "reports" in the current folder
    std::string bindAddress = "127.0.0.1";
    int port = 0;                       // 0: any free port; port() tells which
    std::size_t maxReportBytes = 8u << 20;
    // What "{{BASE_URL}}" becomes. Empty: "http://" and the request's Host header when it is a
    // plain host[:port], else the bound address and port.
    std::string baseUrl;
    std::size_t maxReports = 10000;              // report files kept in the reports folder
    std::uint64_t maxReportsBytes = 1ull << 30;  // their bytes together
    int threads = 8;                             // workers answering requests
    int requestMs = 10000;                       // a whole request, head and body, must arrive in this
    int keepAliveMs = 5000;
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 32;
    std::shared_ptr<spdlog::logger> log;  // empty: a stderr logger named "content"
};

// A request as the server saw it, before answering (for tests).
struct SeenRequest {
    std::string method;
    std::string target;  // as sent, undecoded
    // Only the latest request keeps its headers: a header is bounded, a history of them is not.
    std::vector<std::pair<std::string, std::string>> headers;
};

class ContentServer {
public:
    static constexpr const char* kCataloguePath = "/api/v1/campaigns";
    static constexpr const char* kCatalogueFile = "api/v1/campaigns.json";
    static constexpr const char* kReportPath = "/api/v1/session_result";
    static constexpr const char* kBaseUrlPlaceholder = "{{BASE_URL}}";

    explicit ContentServer(ContentServerOptions options);
    ~ContentServer();  // stops
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds and serves on a thread of its own. False, logged, when the root is missing or the
    // address cannot be bound.
    bool start();
    // Stops accepting, ends running delays, waits for the workers. Safe to call twice.
    void stop();
    bool running() const;

    int port() const;         // the bound port, once started
    std::string url() const;  // "http://<bind>:<port>"
    const std::filesystem::path& reportsDir() const;

    ContentFaults& faults();
    std::vector<SeenRequest> seenRequests() const;  // the latest 100
    // How often the catalogue was read and filled in (for tests of its cache).
    int catalogueFills() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qb
