#pragma once
// One HTTP request made by an HttpClient. Every method runs on the thread that polls the
// client (the main thread in the game); nothing here is locked.
//
// A request ends exactly once: as a success, a network error (no reply, a cut-off reply, a
// timeout, a refused link, a body over the size cap, an abort) or an HTTP error (a reply whose
// status is 400 or more). The done callback runs from the client's poll after it has ended.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpTypes.h"

namespace qb {

class HttpClient;

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    enum class Outcome { Running, Success, NetworkError, HttpError };

    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& url() const { return url_; }
    HttpMethod method() const { return method_; }

    bool isDone() const { return outcome_ != Outcome::Running; }
    Outcome outcome() const { return outcome_; }
    bool succeeded() const { return outcome_ == Outcome::Success; }
    bool isNetworkError() const { return outcome_ == Outcome::NetworkError; }
    bool isHttpError() const { return outcome_ == Outcome::HttpError; }

    // The reply's status code (0 when no status line arrived). An HTTP error's text is its
    // status line ("HTTP/1.1 404 Not Found"); a network error's text says what failed.
    long responseCode() const { return responseCode_; }
    const std::string& error() const { return error_; }

    // The reply body as received so far (the whole body once succeeded), as text or bytes.
    const std::string& text() const { return body_; }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
    }
    std::string takeBody() { return std::move(body_); }

    // Headers of the final reply (after redirects); names compare without case.
    std::optional<std::string> responseHeader(std::string_view name) const;
    const std::vector<HttpHeader>& responseHeaders() const { return responseHeaders_; }

    // 0..1. Download progress stays 0 while the reply's length is unknown; both are 1 once
    // the request succeeded.
    double downloadProgress() const;
    double uploadProgress() const;
    std::uint64_t downloadedBytes() const { return body_.size(); }
    std::uint64_t uploadedBytes() const { return uploaded_; }

    // Stops a running request: it ends at once as a network error "Request aborted". Does
    // nothing to a request that has ended.
    void abort();
    // Aborts when running, then frees the body, the headers and the done callback.
    void release();
    bool released() const { return released_; }

    // Called once, from a later poll of the client, when the request has ended (also when it
    // had ended before this was set). A released request calls nothing.
    void onDone(std::function<void(HttpRequest&)> fn);

private:
    friend class HttpClient;
    struct Transfer;  // the curl side, alive while running

    HttpRequest(std::shared_ptr<HttpClient*> link, HttpMethod method, std::string url);
    HttpClient* client() const { return link_ ? *link_ : nullptr; }
    void finish(Outcome outcome, std::string error);

    std::shared_ptr<HttpClient*> link_;  // null inside once the client is gone
    HttpMethod method_;
    std::string url_;
    Outcome outcome_ = Outcome::Running;
    long responseCode_ = 0;
    std::string error_;
    std::string statusLine_;
    std::string body_;
    std::vector<HttpHeader> responseHeaders_;
    std::uint64_t downloadTotal_ = 0;
    std::uint64_t uploaded_ = 0;
    std::uint64_t uploadTotal_ = 0;
    std::size_t maxBody_ = 0;
    bool overCap_ = false;
    bool released_ = false;
    bool notified_ = false;   // the done callback's turn has passed
    std::function<void(HttpRequest&)> onDone_;
    std::unique_ptr<Transfer> transfer_;
};

}  // namespace qb
