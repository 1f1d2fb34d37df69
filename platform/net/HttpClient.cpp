/*
 * Runs HTTP requests without blocking on top of one curl multi handle. send() checks the link and
 * headers, start() sets up an easy handle and puts the request in running_, and poll() moves the
 * transfers along, collects the finished ones and then runs the callbacks waiting in notify_.
 * Outcomes are settled before any callback of that poll runs, so a callback sees a finished
 * request. Under an App, poll() is called from a Pump hook; otherwise the owner must call poll()
 * or wait() for replies to be taken in.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/net/HttpTransfer.h"
#include "platform/net/Url.h"
#include "platform/runtime/App.h"
#include "platform/text/Text.h"

namespace qb {

namespace {

using Clock = std::chrono::steady_clock;

// curl's global setup is shared by the whole process, so however many clients are built, and on
// whichever threads, it runs once.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* multiOf(void* m) { return static_cast<CURLM*>(m); }

// Converts seconds to curl's milliseconds: 2.5 gives 2500. Zero, negative and non-finite values
// give 1, so infinity does not mean "no limit" here. The cap of 1e9 keeps the cast within a 32-bit
// long.
long toMs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    return static_cast<long>(std::min(seconds * 1000.0, 1e9));
}

// Empty when the link may be fetched, else why not.
std::string refuseLink(const std::string& url) {
    if (url.empty()) return "Malformed link: empty";
    CURLU* u = curl_url();
    if (!u) return "Out of memory";
    std::string why;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        why = "Malformed link";
    } else {
        char* scheme = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) {
            why = "Malformed link";
        } else {
            std::string s = text::lowerAscii(scheme);
            if (s != "http" && s != "https") why = "Unsupported link scheme \"" + s + "\": only http and https are fetched";
            // curl allocates the scheme string for the caller, and s already holds its own copy.
            curl_free(scheme);
        }
    }
    curl_url_cleanup(u);
    return why;
}

// curl calls this between creating a socket and connecting it, which is when a receive buffer size
// can still influence the TCP window scale. A size of 0 or less keeps the system default, and a
// failing setsockopt does not stop the connection.
int onSocket(void* user, curl_socket_t fd, curlsocktype purpose) {
    const int size = *static_cast<const int*>(user);
    if (purpose == CURLSOCKTYPE_IPCXN && size > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return CURL_SOCKOPT_OK;
}

// A line break would end the header early and let the rest pass as another header; a zero byte
// would cut the line short when it is handed to curl as a C string.
bool headerTextOk(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool headerNameOk(const std::string& s) {
    return !s.empty() && headerTextOk(s) &&
           std::none_of(s.begin(), s.end(), [](char c) { return c == ':' || c == ' ' || c == '\t'; });
}

const char* reasonPhrase(long code) {
    switch (code) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 415: return "Unsupported Media Type";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

// "HTTP/1.1 404 Not Found": the status line as received, with the usual reason added when the
// server (or the protocol, as in HTTP/2) gave none.
std::string httpErrorText(const std::string& statusLine, long code) {
    // A second space is taken as the sign of a reason. "HTTP/2 404" has only one and becomes
    // "HTTP/2 404 Not Found"; a code without an entry in reasonPhrase() leaves the text as it was.
    std::string text = statusLine.empty() ? "HTTP/1.1 " + std::to_string(code) : statusLine;
    const size_t firstSpace = text.find(' ');
    const bool hasReason = firstSpace != std::string::npos && text.find(' ', firstSpace + 1) != std::string::npos;
    if (!hasReason) {
        std::string reason = reasonPhrase(code);
        if (!reason.empty()) text += " " + reason;
    }
    return text;
}

}  // namespace

// link_ is a shared cell holding this client's address. Requests are given the cell rather than
// the address, and the destructor sets it to null, so a request that outlives the client can tell
// that it is gone.
HttpClient::HttpClient(HttpSettings settings)
    : settings_(settings), link_(std::make_shared<HttpClient*>(this)) {
    initCurlOnce();
    multi_ = curl_multi_init();
}

HttpClient::HttpClient(App& app) : HttpClient(HttpSettings{}) {
    app_ = &app;
    log_ = app.logger();
    // The hook captures this, so it has to be removed before the client goes away.
    hookId_ = app.addHook(Phase::Pump, [this] { poll(); });
}

// The order matters: the hook goes first so no poll can start, then the link is cut, then each
// easy handle leaves the multi handle before its transfer is dropped, and the multi handle is
// cleaned up last. Outcomes are set directly and notify_ is cleared, so the destructor runs no
// completion callbacks.
HttpClient::~HttpClient() {
    if (app_) app_->removeHook(hookId_);
    *link_ = nullptr;
    for (auto& r : running_) {
        curl_multi_remove_handle(multiOf(multi_), r->transfer_->easy);
        r->transfer_.reset();
        r->outcome_ = HttpRequest::Outcome::NetworkError;
        r->error_ = "HTTP client closed";
    }
    running_.clear();
    notify_.clear();
    if (multi_) curl_multi_cleanup(multiOf(multi_));
}

std::shared_ptr<HttpRequest> HttpClient::get(std::string url, std::vector<HttpHeader> headers) {
    HttpRequestOptions o;
    o.url = std::move(url);
    o.headers = std::move(headers);
    return send(std::move(o));
}

std::shared_ptr<HttpRequest> HttpClient::post(std::string url, std::string body, std::vector<HttpHeader> headers) {
    HttpRequestOptions o;
    o.method = HttpMethod::Post;
    o.url = std::move(url);
    o.body = std::move(body);
    o.headers = std::move(headers);
    return send(std::move(o));
}

// Failures are reported through the returned request, not by a null pointer: a refused link or
// header comes back already finished as NetworkError, with no transfer started.
std::shared_ptr<HttpRequest> HttpClient::send(HttpRequestOptions options) {
    std::shared_ptr<HttpRequest> r(new HttpRequest(link_, options.method, options.url));
    r->maxBody_ = options.maxBodyBytes.value_or(settings_.maxBodyBytes);
    // Only a POST sends its body; one given with GET or HEAD is ignored.
    r->uploadTotal_ = options.method == HttpMethod::Post ? options.body.size() : 0;

    std::string refused = refuseLink(options.url);
    if (refused.empty())
        for (const auto& h : options.headers)
            if (!headerNameOk(h.name) || !headerTextOk(h.value)) refused = "Invalid request header \"" + h.name + "\"";
    if (!refused.empty()) {
        if (log_) log_->debug("HTTP request refused: {}", refused);
        r->finish(HttpRequest::Outcome::NetworkError, std::move(refused));
        return r;
    }
    start(r, options);
    return r;
}

namespace {
// curl takes the receive buffer with each transfer and gives it back at its end. A poll that
// runs every transfer to its end drains the sockets until they are done however small the
// buffer, and a large one taken and given back per transfer makes the heap grow and shrink
// every time (a system call and a flush of every core's page tables, per request).
constexpr long kFinishInPollBuffer = 64 * 1024;

// With finishInPoll, a setting of 512 KiB is cut to 64 KiB; without it, the setting stands. Either
// way the result is clamped to at least 1024 bytes and at most curl's own maximum.
long receiveBuffer(const HttpSettings& s) {
    const long asked = s.finishInPoll ? std::min(s.receiveBufferBytes, kFinishInPollBuffer) : s.receiveBufferBytes;
    return std::clamp(asked, 1024L, long{CURL_MAX_READ_SIZE});
}
}  // namespace

void HttpClient::start(const std::shared_ptr<HttpRequest>& r, HttpRequestOptions& o) {
    auto t = std::make_unique<HttpRequest::Transfer>();
    CURL* e = curl_easy_init();
    if (!e) {
        r->finish(HttpRequest::Outcome::NetworkError, "Out of memory");
        return;
    }
    t->easy = e;
    // curl keeps this bare pointer for its callbacks and for collectFinished(). It stays valid
    // because running_ holds a shared reference for as long as the handle is in the multi handle.
    HttpRequest* raw = r.get();
    curl_easy_setopt(e, CURLOPT_URL, r->url_.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, raw);
    // Keeps curl from using signals for timeouts, which is not workable in a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // refuseLink() saw only the first URL; this holds every redirect target to the same two
    // schemes.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, std::max(0L, settings_.maxRedirects));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, toMs(o.connectTimeoutSeconds.value_or(settings_.connectTimeoutSeconds)));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, toMs(o.totalTimeoutSeconds.value_or(settings_.totalTimeoutSeconds)));
    // Lets curl refuse a reply whose announced length is over the cap. A body that passes the cap
    // while arriving is recognised by overCap_ in collectFinished().
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBody_));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, receiveBuffer(settings_));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, raw);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpRequest::Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, raw);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpRequest::Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, raw);
    // Despite its name this turns progress reports on: curl skips the progress callback unless the
    // option is 0.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &onSocket);
    // curl stores the address, not the value, so settings_ must stay in place while transfers
    // exist, and the field must remain an int because onSocket() reads it as one.
    curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, &settings_.socketReceiveBufferBytes);

    // Nothing beyond the protocol's own headers and the caller's: curl's default Accept goes,
    // and a POST does not stall on "Expect: 100-continue".
    t->headers = curl_slist_append(t->headers, "Accept:");
    switch (o.method) {
        case HttpMethod::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
        case HttpMethod::Head: curl_easy_setopt(e, CURLOPT_NOBODY, 1L); break;
        case HttpMethod::Post:
            // curl does not copy POSTFIELDS, so the body must reach its final home in the transfer
            // before its address is taken. Moving the unique_ptr later leaves it where it is. The
            // explicit size lets the body contain zero bytes.
            t->body = std::move(o.body);
            t->headers = curl_slist_append(t->headers, "Expect:");
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
            break;
    }
    for (const auto& h : o.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    // curl keeps only the pointer to this list, which is why the transfer holds it until the end.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (curl_multi_add_handle(multiOf(multi_), e) != CURLM_OK) {
        r->finish(HttpRequest::Outcome::NetworkError, "Could not start the request");
        return;
    }
    // Stored only once curl has accepted the handle, and before the perform below, which may
    // already invoke the callbacks.
    r->transfer_ = std::move(t);
    running_.push_back(r);
    // The request goes out now, so the server works on it while the rest of this frame (and of
    // the other Apps' frames) runs; what comes back is still taken in the next poll() only.
    if (settings_.finishInPoll) {
        int still = 0;
        curl_multi_perform(multiOf(multi_), &still);
    }
}

// Takes a request out of curl and out of running_. Without a transfer it does nothing, so a
// repeated call is harmless. The last entry fills the gap, so removal shifts nothing but running_
// keeps no order.
void HttpClient::detach(HttpRequest& r) {
    if (!r.transfer_) return;
    curl_multi_remove_handle(multiOf(multi_), r.transfer_->easy);
    r.transfer_.reset();
    auto it = std::find_if(running_.begin(), running_.end(), [&](const auto& p) { return p.get() == &r; });
    if (it != running_.end()) {
        std::swap(*it, running_.back());
        running_.pop_back();  // the caller holds a reference while it finishes the request
    }
}

void HttpClient::queueNotify(std::shared_ptr<HttpRequest> r) { notify_.push_back(std::move(r)); }

void HttpClient::collectFinished() {
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multiOf(multi_), &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        HttpRequest* raw = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
        if (!raw) continue;
        // detach() drops the reference in running_, which may be the last one, so this one keeps
        // the request alive to the end of the loop body.
        auto self = raw->shared_from_this();
        // Result, response code and error text are all copied before detach(): removing the handle
        // invalidates the message m, and the error buffer goes with the transfer.
        const CURLcode rc = m->data.result;
        long code = 0;
        curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &code);
        std::string detail = raw->transfer_ ? std::string(raw->transfer_->errbuf) : std::string();
        detach(*raw);
        raw->responseCode_ = code;

        // curl counts any complete reply as a success, so error statuses are sorted out here.
        // Codes below 400 are successes, including a 3xx that curl had no redirect target to
        // follow.
        if (rc == CURLE_OK && code >= 400) {
            raw->finish(HttpRequest::Outcome::HttpError, httpErrorText(raw->statusLine_, code));
        } else if (rc == CURLE_OK) {
            // A write error alone does not prove the cap was hit, hence the overCap_ test; other
            // write errors fall through to the general case.
            raw->finish(HttpRequest::Outcome::Success, {});
        } else if ((rc == CURLE_WRITE_ERROR && raw->overCap_) || rc == CURLE_FILESIZE_EXCEEDED) {
            raw->finish(HttpRequest::Outcome::NetworkError,
                        "Reply body over the size cap of " + std::to_string(raw->maxBody_) + " bytes");
        } else {
            // The error buffer usually says more than the fixed text for the code, but curl may
            // leave it empty.
            raw->finish(HttpRequest::Outcome::NetworkError, detail.empty() ? curl_easy_strerror(rc) : detail);
        }
        if (log_)
            log_->debug("HTTP {} {}: {}", maskUrlCredentials(raw->url_), raw->succeeded() ? "done" : "failed",
                        raw->error_.empty() ? std::to_string(code) : raw->error_);
    }
}

void HttpClient::runCallbacks() {
    while (!notify_.empty()) {
        // Working on a moved-out batch lets a callback add to notify_ without disturbing the
        // iteration; the outer loop then picks up the additions in this same call.
        auto batch = std::move(notify_);
        notify_.clear();
        for (auto& r : batch) {
            // A request queued twice is notified once. The mark is set even when there is no
            // callback or the request was released.
            if (r->notified_) continue;
            r->notified_ = true;
            if (r->released_ || !r->onDone_) continue;
            // Moving the callback out first means it can set a new onDone_ on the request without
            // destroying the function that is running.
            auto fn = std::move(r->onDone_);  // run once; drops what the callback holds
            r->onDone_ = nullptr;
            fn(*r);
        }
    }
}

// Normally works until nothing is ready or the time budget is spent; with finishInPoll it ignores
// the budget and stays until every transfer has ended. Callbacks run even with nothing in
// running_, since notify_ may hold requests that have no transfer.
void HttpClient::poll() {
    if (!running_.empty()) {
        const auto start = Clock::now();
        const auto budget = std::chrono::duration<double>(std::max(0.0, settings_.pumpBudgetSeconds));
        for (;;) {
            int still = 0;
            curl_multi_perform(multiOf(multi_), &still);
            // Comes before the test of still, so transfers that ended in this last round are
            // collected too.
            collectFinished();
            if (still == 0) break;
            if (settings_.finishInPoll) {
                // Sleeps until a socket has something to do, for at most 100 ms at a time, instead
                // of spinning.
                curl_multi_poll(multiOf(multi_), nullptr, 0, 100, nullptr);
                continue;
            }
            // Tested after a round of work, so even a budget of 0 gets one round per poll.
            if (Clock::now() - start >= budget) break;
            int ready = 0;
            // A timeout of 0 only asks whether a socket is ready; if none is, the rest waits for
            // the next poll.
            curl_multi_wait(multiOf(multi_), nullptr, 0, 0, &ready);
            if (ready == 0) break;
        }
    }
    runCallbacks();
}

// Drives the whole client, not just this request, so other requests' callbacks can run inside the
// call. Even a timeout of 0 polls once. With finishInPoll a single poll can last longer than the
// timeout.
bool HttpClient::wait(const HttpRequest& request, double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    poll();
    while (!request.isDone()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Sleeps 1 to 100 ms: 5000 ms left gives 100, and a remainder that rounds down to 0 gives
        // 1, which avoids a busy loop just before the deadline.
        curl_multi_poll(multiOf(multi_), nullptr, 0, static_cast<int>(std::clamp<long long>(left, 1, 100)), nullptr);
        poll();
    }
    poll();
    return true;
}

void HttpClient::abortAll() {
    // Loops over a copy because detach() reorders and shrinks running_; the copy also keeps each
    // request alive during its abort.
    auto all = running_;
    for (auto& r : all) r->abort();
}

}  // namespace qb
