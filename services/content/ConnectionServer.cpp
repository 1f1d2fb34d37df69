/*
 * Runs a poll loop and a pool of workers that pass connections between them. An accepted socket is
 * counted and queued in incoming_; the loop gathers bytes until the head is whole and moves the
 * connection to ready_; a worker answers one request and queues it in incoming_ again, or closes
 * it. Each connection has one owner at a time, so its fields need no lock, while the queues,
 * counts and flags shared by the threads are guarded by mutex_. An eventfd interrupts the poll
 * when the loop has something new to see.
 */
#include "services/content/ConnectionServer.h"
#include "services/content/RequestHead.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qb {

namespace {

using Clock = std::chrono::steady_clock;

// Lets a handler reach the connection it is answering. A worker serves one request at a time on
// its own thread, so one state per thread is enough; serve() sets it before the handler runs and
// resets it afterwards.
struct ConnectionState {
    int fd = -1;
    bool closeAfterReply = false;
};
thread_local ConnectionState tConnection;

// A refused or finished connection is read away for this long before it is closed: closing on
// unread bytes resets the connection and can take the reply with it.
constexpr auto kDrainTime = std::chrono::milliseconds(500);
// The second limit on draining, 1 MiB: a peer that sends fast is cut off before kDrainTime has
// passed.
constexpr std::size_t kDrainBytes = 1u << 20;

// The lower bound of 0 matters: poll takes a negative timeout as "wait without end", so a deadline
// already passed would hang. The upper bound keeps the value within an int.
int msUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// True also when poll reports only an error or a hang-up; the recv or send that follows then finds
// out which. A timeout and a failed poll both give false. A signal restarts the wait with the full
// ms.
bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// On failure ip and port keep the values the caller gave them.
void endpoint(int fd, bool local, std::string& ip, int& port) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    const int rc = local ? getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len)
                         : getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len);
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (rc != 0 || getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                               NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(serv);
}

// A short reply sent without waiting: the connection is refused whether or not it arrives.
void sendRefusal(int fd, int status, const char* reason) {
    // The body is built first because its size goes into the header: "503 Service Unavailable" and
    // the line end make 24 bytes.
    const std::string body = std::to_string(status) + " " + reason + "\n";
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                              "\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
    ssize_t n;
    do n = ::send(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
}

}  // namespace

// Travels by unique_ptr between incoming_, the loop, ready_ and a worker. It has no destructor
// that closes fd, so it must end in ConnectionServer::close(), which also gives back its place in
// the counts.
struct ConnectionServer::Connection {
    int fd = -1;
    std::string addr;
    std::string buf;          // bytes read and not yet taken by a request
    std::size_t scanned = 0;  // buf[0, scanned) is whole lines of the head, each within bounds
    bool inRequest = false;   // the first byte of a request has arrived
    bool draining = false;    // answered for the last time; read away until the peer closes
    std::size_t drained = 0;
    // Its meaning follows the state: the end of the idle wait, then of the whole request once
    // inRequest is set, then of the draining.
    Clock::time_point deadline;
    int requestsLeft = 0;
    std::string why;  // what broke a bound
};

namespace {

// One connection's request as httplib's Stream: it reads first what the loop has read ahead,
// and leaves what follows the request for the loop.
class ConnectionStream final : public httplib::Stream {
public:
    // Takes over the bytes the loop has read, which hold at least the whole head. The descriptor
    // is only borrowed, and the stream never closes it.
    ConnectionStream(int fd, std::string ahead, int readMs, int writeMs, Clock::time_point deadline)
        : fd_(fd), buf_(std::move(ahead)), readMs_(readMs), writeMs_(writeMs), deadline_(deadline) {}
    using httplib::Stream::write;

    bool is_readable() const override { return buffered() || waitFor(fd_, POLLIN, readWait()); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeMs_); }

    // Serves buffered bytes first and goes to the socket only when none are left. Returns -1 on a
    // timeout or an error and 0 when the peer has finished sending; a read may return fewer bytes
    // than asked for.
    ssize_t read(char* ptr, size_t size) override {
        while (!buffered()) {
            if (!waitFor(fd_, POLLIN, readWait())) return -1;
            buf_.resize(16 * 1024);
            ssize_t n;
            do n = ::recv(fd_, buf_.data(), buf_.size(), MSG_DONTWAIT);
            while (n < 0 && errno == EINTR);
            // Kept before the resize, since later library calls may change errno.
            const int error = errno;
            buf_.resize(n > 0 ? static_cast<size_t>(n) : 0);
            off_ = 0;
            // httplib reads 0 as the end of the stream, so a wake-up with nothing to read waits again.
            if (n < 0 && error == EAGAIN) continue;
            if (n <= 0) return n;
        }
        const size_t n = std::min(size, buf_.size() - off_);
        std::memcpy(ptr, buf_.data() + off_, n);
        off_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        // A full send buffer is reported as zero bytes written, not as a failure.
        if (n < 0 && errno == EAGAIN) return 0;
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { endpoint(fd_, false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { endpoint(fd_, true, ip, port); }
    socket_t socket() const override { return fd_; }

    bool buffered() const { return off_ < buf_.size(); }
    // Bytes past the request just answered, such as the start of the next one sent without waiting
    // for the reply.
    std::string leftover() const { return buf_.substr(off_); }

private:
    // The request's deadline bounds every wait for its bytes, so a body sent slowly ends on
    // time however often a byte comes.
    int readWait() const { return std::min(readMs_, msUntil(deadline_)); }

    int fd_;
    std::string buf_;
    size_t off_ = 0;
    int readMs_;
    int writeMs_;
    Clock::time_point deadline_;
};

}  // namespace

int currentConnectionFd() { return tConnection.fd; }

// The header tells the client, and the flag tells serve() to drain the connection before it is
// closed. Must be called on the worker's own thread, as the flag is thread-local.
void closeAfterReply(httplib::Response& res) {
    res.set_header("Connection", "close");
    tConnection.closeAfterReply = true;
}

ConnectionServer::ConnectionServer() = default;

ConnectionServer::~ConnectionServer() { endConnections(); }

// The wake descriptor must exist before the loop thread, which polls it. New threads wait at
// mutex_ until this function returns. A second call does nothing.
void ConnectionServer::start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    loopThread_ = std::thread([this] { loop(); });
    // At least one worker is started, or whole requests would stay in ready_ for good.
    for (int i = 0; i < std::max(1, workers); ++i) workerThreads_.emplace_back([this] { work(); });
}

// The order matters: set stopping_, wake every thread, join them, and only then close what is
// still queued. wakeFd_ goes last, because the loop polls it until it is joined. A second call
// finds no thread to join and nothing to close.
void ConnectionServer::endConnections() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Only shut down, not closed: the worker still owns the socket, and this ends its blocked
        // reads and writes. serve() takes the socket out of busy_ under the same lock before
        // closing it, so the number here cannot belong to another connection.
        for (int fd : busy_) ::shutdown(fd, SHUT_RDWR);
    }
    wake();
    workCv_.notify_all();
    if (loopThread_.joinable()) loopThread_.join();
    for (auto& t : workerThreads_)
        if (t.joinable()) t.join();
    workerThreads_.clear();
    // Moved out under the lock and closed after it is released, because close() locks mutex_
    // itself.
    std::deque<std::unique_ptr<Connection>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(incoming_);
        for (auto& c : ready_) left.push_back(std::move(c));
        ready_.clear();
    }
    for (auto& c : left) close(std::move(c));
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

bool ConnectionServer::widenBacklog() {
    const socket_t fd = svr_sock_;
    // Listening again on a listening socket only changes the length of its queue.
    return fd != INVALID_SOCKET && ::listen(fd, std::max(1, listenBacklog)) == 0;
}

int ConnectionServer::openConnections() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// The eventfd keeps its count until it is read, so a wake sent just before the loop enters poll is
// not lost.
void ConnectionServer::wake() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Takes over a socket httplib has accepted: it is queued for the loop or closed here. The limits
// are checked and the counts raised under one lock, so they cannot be overrun between the two. An
// address that could not be read stays empty, and such connections share one count.
bool ConnectionServer::process_and_close_socket(socket_t fd) {
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    int port = 0;
    endpoint(fd, false, c->addr, port);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const char* refused = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !started_) {
            ::close(fd);
            return false;
        }
        // With a limit of 32 per address, the 33rd connection finds a count of 32 and is refused.
        // Looking the address up creates an entry of 0, which is erased below so that refused
        // addresses do not pile up in the map.
        if (open_ >= maxConnections) refused = "the server holds as many connections as it takes";
        else if (perAddress_[c->addr] >= maxConnectionsPerAddress) refused = "that address holds as many connections as one may";
        if (!refused) {
            ++open_;
            ++perAddress_[c->addr];
            c->requestsLeft = maxRequestsPerConnection;
            c->deadline = Clock::now() + std::chrono::milliseconds(keepAliveMs);
            incoming_.push_back(std::move(c));
        } else if (perAddress_[c->addr] == 0) {
            perAddress_.erase(c->addr);
        }
    }
    // c is still owned here, as it is moved away only when accepted. The reply is sent outside the
    // lock and without waiting, so a refused client delays no one.
    if (refused) {
        if (log) log->warn("refused a connection from {}: {} (503)", c->addr, refused);
        sendRefusal(fd, 503, "Service Unavailable");
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return false;
    }
    wake();
    return true;
}

// Only queues the connection; the caller must call wake(), or the loop may sleep on until its poll
// times out.
void ConnectionServer::admit(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(c));
}

ConnectionServer::Head ConnectionServer::scan(Connection& c) const {
    switch (ScanRequestHead(c.buf, c.scanned, {maxRequestLine, maxHeaderLine, maxHeaderBytes}, c.why)) {
        case HeadScan::Incomplete: return Head::Incomplete;
        case HeadScan::Whole: return Head::Whole;
        case HeadScan::TooLarge: break;
    }
    return Head::TooLarge;
}

// Closes only the sending side, so the peer can still read the reply, and leaves the connection in
// the loop. Clearing buf and setting draining ensure that nothing more from this peer is read as a
// request.
void ConnectionServer::refuse(Connection& c, int status, const char* reason, const std::string& why) {
    if (log) log->warn("refused a request from {}: {} ({})", c.addr, why, status);
    sendRefusal(c.fd, status, reason);
    ::shutdown(c.fd, SHUT_WR);
    c.buf.clear();
    c.buf.shrink_to_fit();
    c.draining = true;
    c.deadline = Clock::now() + kDrainTime;
}

// Takes mutex_, so it must not be called with the lock held. Run it once for each accepted
// connection: it lowers both counts, and an address at 0 leaves the map.
void ConnectionServer::close(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(mutex_);
        --open_;
        if (auto it = perAddress_.find(c->addr); it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
    }
    ::close(c->fd);
}

void ConnectionServer::loop() {
    std::vector<std::unique_ptr<Connection>> held;
    std::vector<pollfd> fds;
    char chunk[16 * 1024];

    // Reads what one held connection sent; false when it left the loop.
    auto step = [&](std::unique_ptr<Connection>& c, bool readable) {
        // On false, c has been moved from and is null. The caller leaves the empty slot in held
        // and erases it later.
        if (readable) {
            ssize_t n;
            do n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
            while (n < 0 && errno == EINTR);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                close(std::move(c));
                return false;
            }
            if (n > 0) {
                if (c->draining) {
                    c->drained += static_cast<size_t>(n);
                    if (c->drained > kDrainBytes) {
                        close(std::move(c));
                        return false;
                    }
                } else {
                    c->buf.append(chunk, static_cast<size_t>(n));
                }
            }
        }
        if (c->draining || c->buf.empty()) return true;
        // Set once per request, at its first byte, so further bytes do not extend the time
        // allowed.
        if (!c->inRequest) {
            c->inRequest = true;
            c->deadline = Clock::now() + std::chrono::milliseconds(requestMs);
        }
        switch (scan(*c)) {
            case Head::Incomplete: return true;
            case Head::TooLarge: refuse(*c, 431, "Request Header Fields Too Large", c->why); return true;
            case Head::Whole: break;
        }
        {
            // From here a worker owns the connection, and the loop neither polls nor times it
            // until it is handed back.
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(c));
        }
        workCv_.notify_one();
        return false;
    };

    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            for (auto& c : incoming_) held.push_back(std::move(c));
            incoming_.clear();
        }
        // Connections handed back may hold the next request already.
        for (auto& c : held)
            if (c && !c->draining && !c->buf.empty() && c->scanned == 0 && !c->inRequest) step(c, false);
        std::erase(held, nullptr);

        auto next = Clock::now() + std::chrono::seconds(60);
        // Slot 0 is the wake descriptor, so held[i] matches fds[i + 1]. The wait ends at the
        // nearest deadline, or after 60 seconds when none is nearer.
        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        for (auto& c : held) {
            next = std::min(next, c->deadline);
            fds.push_back(pollfd{c->fd, POLLIN, 0});
        }
        int n = ::poll(fds.data(), fds.size(), msUntil(next));
        if (n < 0 && errno != EINTR) break;
        // Reading resets the counter to 0; otherwise every later poll would return at once.
        if (fds[0].revents & POLLIN) {
            std::uint64_t v;
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &v, sizeof v);
        }
        const auto now = Clock::now();
        // Closed and handed-over connections stay as null slots until the pass ends, since erasing
        // them here would shift held against fds.
        for (size_t i = 0; i < held.size(); ++i) {
            auto& c = held[i];
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (!step(c, true)) continue;
            }
            // Checked after reading, so a head completed by bytes that are already here goes to a
            // worker even if its deadline has just passed.
            if (now < c->deadline) continue;
            // Silence between requests and the end of draining need no reply; only a request begun
            // and not finished gets the 408.
            if (c->draining || !c->inRequest) {
                close(std::move(c));
            } else {
                refuse(*c, 408, "Request Timeout",
                       "the request did not arrive whole within " + std::to_string(requestMs) + " ms");
            }
        }
        std::erase(held, nullptr);
    }
    for (auto& c : held) close(std::move(c));
}

// Taking a connection from ready_ and adding its socket to busy_ happen under one lock, so
// endConnections() finds it in one or the other. Stopping comes before waiting work; what is left
// in ready_ is closed there.
void ConnectionServer::work() {
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(mutex_);
            workCv_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
            if (stopping_) return;
            c = std::move(ready_.front());
            ready_.pop_front();
            busy_.insert(c->fd);
        }
        serve(std::move(c));
    }
}

// Answers one request, then closes the connection, hands it back to be drained, or hands it back
// for the next request. The stream gets the deadline set at the first byte, so time spent on the
// head is taken from the body's.
void ConnectionServer::serve(std::unique_ptr<Connection> c) {
    ConnectionStream stream(c->fd, std::move(c->buf), readMs, writeMs, c->deadline);
    c->buf.clear();
    tConnection = {c->fd, false};
    bool closed = false;
    // The second argument tells httplib that this is the last request allowed: with a limit of
    // 1000, the 1000th starts with requestsLeft at 1, and the count below then reaches 0 and
    // closes the connection.
    const bool ok = process_request(stream, c->requestsLeft <= 1, closed, nullptr);
    const bool closeAfter = tConnection.closeAfterReply;
    tConnection = {};
    bool stopping;
    {
        std::lock_guard lock(mutex_);
        busy_.erase(c->fd);
        stopping = stopping_;
    }
    if (!ok || stopping || --c->requestsLeft <= 0 || (closed && !closeAfter)) {
        close(std::move(c));
        return;
    }
    // The loop recognises a new request by these two values; without the reset, the next head
    // would be scanned from the old offset and timed by the old deadline.
    c->inRequest = false;
    c->scanned = 0;
    if (closeAfter || closed) {
        // A request body may still be arriving; the loop reads it away before the close.
        ::shutdown(c->fd, SHUT_WR);
        c->draining = true;
        c->deadline = Clock::now() + kDrainTime;
    } else {
        // Bytes of a following request go back into buf, and the loop scans them before it polls,
        // since the socket may never become readable for them again.
        c->buf = stream.leftover();
        c->deadline = Clock::now() + std::chrono::milliseconds(keepAliveMs);
    }
    // After this the loop may own or even have closed the connection, so c must not be used.
    admit(std::move(c));
    wake();
}

}  // namespace qb
