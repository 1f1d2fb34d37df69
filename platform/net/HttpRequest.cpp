/*
 * Holds the state of one HTTP request and the functions curl calls while its reply arrives.
 * Headers and body bytes come in through the Transfer callbacks, which write straight into the
 * request's fields, and the progress getters read those same fields. An ending goes through
 * finish(), which records the outcome and then queues the request with its client, so the done
 * callback runs from a poll and not inside the call that ended it.
 */
#include "platform/net/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransfer.h"
#include "platform/text/Text.h"

namespace qb {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace

HttpRequest::HttpRequest(std::shared_ptr<HttpClient*> link, HttpMethod method, std::string url)
    : link_(std::move(link)), method_(method), url_(std::move(url)) {}

HttpRequest::~HttpRequest() = default;

std::optional<std::string> HttpRequest::responseHeader(std::string_view name) const {
    // Searched from the back, so the last of several headers with one name wins.
    for (auto it = responseHeaders_.rbegin(); it != responseHeaders_.rend(); ++it)
        if (text::equalsIgnoringAsciiCase(it->name, name)) return it->value;
    return std::nullopt;
}

double HttpRequest::downloadProgress() const {
    if (outcome_ == Outcome::Success) return 1.0;
    if (downloadTotal_ == 0) return 0.0;
    // 50 bytes of an announced 200 give 0.25. The cap keeps a body longer than its announced
    // length at 1.
    return std::min(1.0, static_cast<double>(body_.size()) / static_cast<double>(downloadTotal_));
}

double HttpRequest::uploadProgress() const {
    if (outcome_ == Outcome::Success) return 1.0;
    if (uploadTotal_ == 0) return 0.0;
    return std::min(1.0, static_cast<double>(uploaded_) / static_cast<double>(uploadTotal_));
}

void HttpRequest::abort() {
    if (outcome_ != Outcome::Running) return;
    auto self = shared_from_this();  // the client may hold the last other reference
    // Detached before it is marked as ended; the guard above makes a second abort do nothing.
    if (auto* c = client()) c->detach(*this);
    finish(Outcome::NetworkError, "Request aborted");
}

void HttpRequest::release() {
    abort();
    released_ = true;
    onDone_ = nullptr;
    // Swapping with an empty object gives the memory back, where clear() would keep the capacity.
    std::string().swap(body_);
    std::vector<HttpHeader>().swap(responseHeaders_);
}

void HttpRequest::onDone(std::function<void(HttpRequest&)> fn) {
    if (released_) return;
    onDone_ = std::move(fn);
    // With its turn already passed, the request is queued again for the new function. If it is
    // still waiting in the queue, storing the function is enough.
    if (isDone() && notified_) {
        notified_ = false;
        if (auto* c = client()) c->queueNotify(shared_from_this());
    }
}

void HttpRequest::finish(Outcome outcome, std::string error) {
    outcome_ = outcome;
    error_ = std::move(error);
    if (outcome == Outcome::Success) uploaded_ = uploadTotal_;
    if (auto* c = client()) c->queueNotify(shared_from_this());
}

// ---------------------------------------------------------------------------------------------
// curl callbacks

size_t HttpRequest::Transfer::onBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<HttpRequest*>(user);
    // The subtraction gives the room left: with a cap of 10 and 8 bytes held, a piece of 3 is
    // refused. The min keeps the unsigned result from wrapping below zero.
    const size_t n = size * count;
    // curl's own file-size limit only knows declared lengths; a chunked or unannounced reply
    // is only caught here.
    if (n > r->maxBody_ - std::min(r->maxBody_, r->body_.size())) {
        r->overCap_ = true;
        return 0;  // any short count fails the transfer
    }
    r->body_.append(data, n);
    return n;
}

size_t HttpRequest::Transfer::onHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<HttpRequest*>(user);
    const size_t n = size * count;
    std::string_view line = trim(std::string_view(data, n));
    if (line.starts_with("HTTP/")) {
        // Every reply of a redirect chain (and an interim 100) starts over.
        r->statusLine_ = std::string(line);
        r->responseHeaders_.clear();
        r->downloadTotal_ = 0;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        HttpHeader h{std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))};
        if (text::equalsIgnoringAsciiCase(h.name, "Content-Length")) {
            std::uint64_t len = 0;
            auto [p, ec] = std::from_chars(h.value.data(), h.value.data() + h.value.size(), len);
            // The whole value must be digits: "12x" parses as 12 but stops early and is ignored.
            if (ec == std::errc() && p == h.value.data() + h.value.size()) {
                r->downloadTotal_ = len;
                // One allocation for a large reply instead of a chain of regrowths.
                if (len <= r->maxBody_ && len > r->body_.capacity()) r->body_.reserve(static_cast<size_t>(len));
            }
        }
        r->responseHeaders_.push_back(std::move(h));
    }
    // Any other count would make curl fail the transfer.
    return n;
}

int HttpRequest::Transfer::onProgress(void* user, curl_off_t dlTotal, curl_off_t, curl_off_t, curl_off_t ulNow) {
    auto* r = static_cast<HttpRequest*>(user);
    // Zero means curl knows no length yet, so it must not overwrite one taken from the header.
    if (dlTotal > 0) r->downloadTotal_ = static_cast<std::uint64_t>(dlTotal);
    if (ulNow > 0) r->uploaded_ = static_cast<std::uint64_t>(ulNow);
    return 0;
}

}  // namespace qb
