#pragma once
// The HTTP client: libcurl's multi interface, pumped on one thread.
//
// In an App, `app.service<HttpClient>()` (the App's own client, `app.service<qb::HttpClient>()`) is
// pumped once a frame by a Pump hook. Standalone, call poll() yourself, or wait() for a request.
//
//   auto req = app.service<qb::HttpClient>().get(link);
//   co_await qb::untilDone(req);            // in a routine
//   if (req->isNetworkError() || req->isHttpError()) log(req->error()); else use(req->text());
//
// Only http and https links are fetched, redirects included; a link with any other scheme
// ends at once as a network error without a request. Running requests are kept alive by the
// client, so a caller may drop its pointer (a posted report still gets its reply logged).
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpTypes.h"
#include "platform/runtime/Routine.h"

namespace spdlog {
class logger;
}

namespace qb {

class App;

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    // Pumped by the App once a frame, in its Pump phase; the App must outlive the client
    // (true for the App's own client, of()).
    explicit HttpClient(App& app);
    ~HttpClient();  // running requests end as network errors; no callback runs
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpSettings& settings() const { return settings_; }
    void setSettings(const HttpSettings& s) { settings_ = s; }  // for requests made from now on
    void setLogger(std::shared_ptr<spdlog::logger> log) { log_ = std::move(log); }

    std::shared_ptr<HttpRequest> send(HttpRequestOptions options);
    std::shared_ptr<HttpRequest> get(std::string url, std::vector<HttpHeader> headers = {});
    std::shared_ptr<HttpRequest> post(std::string url, std::string body, std::vector<HttpHeader> headers = {});

    // Moves every transfer on without blocking, draining sockets that have data ready for at
    // most the pump budget, then runs the done callbacks of requests that ended.
    void poll();
    // Blocks, polling, until the request is done or timeoutSeconds have passed; true when done.
    bool wait(const HttpRequest& request, double timeoutSeconds);

    std::size_t runningCount() const { return running_.size(); }
    void abortAll();

private:
    friend class HttpRequest;
    void start(const std::shared_ptr<HttpRequest>& r, HttpRequestOptions& o);
    void detach(HttpRequest& r);         // takes a running request out of the multi handle
    void queueNotify(std::shared_ptr<HttpRequest> r);
    void collectFinished();
    void runCallbacks();

    HttpSettings settings_;
    std::shared_ptr<HttpClient*> link_;  // shared with every request made here
    std::shared_ptr<spdlog::logger> log_;
    void* multi_ = nullptr;  // CURLM
    App* app_ = nullptr;
    int hookId_ = 0;
    std::vector<std::shared_ptr<HttpRequest>> running_;
    std::vector<std::shared_ptr<HttpRequest>> notify_;
};

// For a routine: `co_await qb::untilDone(req);` resumes in the first frame after it ended.
inline WaitAwaiter untilDone(std::shared_ptr<HttpRequest> request) {
    return waitUntil([r = std::move(request)] { return !r || r->isDone(); });
}

}  // namespace qb
