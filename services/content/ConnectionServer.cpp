#include "services/content/ConnectionServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qb {

namespace {

struct ConnectionState {
    int fd = -1;
    bool closeAfterReply = false;
};
thread_local ConnectionState tConnection;

bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// One accepted connection as httplib's Stream; it keeps bytes read ahead across the requests
// of the connection.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, int readMs, int writeMs) : fd_(fd), readMs_(readMs), writeMs_(writeMs) {}
    using httplib::Stream::write;

    bool is_readable() const override { return buffered() || waitFor(fd_, POLLIN, readMs_); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (!buffered()) {
            if (!waitFor(fd_, POLLIN, readMs_)) return -1;
            ssize_t n;
            do n = ::recv(fd_, buf_, sizeof buf_, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            off_ = 0;
            len_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, len_ - off_);
        std::memcpy(ptr, buf_ + off_, n);
        off_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { ends(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { ends(true, ip, port); }
    socket_t socket() const override { return fd_; }

    bool buffered() const { return off_ < len_; }

private:
    void ends(bool local, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        const int rc = local ? getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len)
                             : getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        char host[NI_MAXHOST], serv[NI_MAXSERV];
        if (rc != 0 || getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                                   NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(serv);
    }

    int fd_;
    int readMs_;
    int writeMs_;
    char buf_[16 * 1024];
    size_t off_ = 0;
    size_t len_ = 0;
};

}  // namespace

int currentConnectionFd() { return tConnection.fd; }

void closeAfterReply(httplib::Response& res) {
    res.set_header("Connection", "close");
    tConnection.closeAfterReply = true;
}

void ConnectionServer::endConnections() {
    std::lock_guard lock(openMutex_);
    stopping_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

bool ConnectionServer::process_and_close_socket(socket_t fd) {
    {
        std::lock_guard lock(openMutex_);
        if (stopping_) {
            ::close(fd);
            return false;
        }
        open_.insert(fd);
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ConnectionStream stream(fd, readMs, writeMs);
    bool ok = true;
    for (int left = maxRequestsPerConnection; left > 0; --left) {
        if (!stream.buffered() && !waitFor(fd, POLLIN, keepAliveMs)) break;
        tConnection = {fd, false};
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        if (!ok || closed || tConnection.closeAfterReply) break;
    }
    const bool linger = tConnection.closeAfterReply;
    tConnection = {};
    if (linger) {
        // A request body may still be arriving; closing on unread bytes resets the
        // connection and can take the reply with it. Read it away for a moment first.
        ::shutdown(fd, SHUT_WR);
        char sink[16 * 1024];
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until && waitFor(fd, POLLIN, 100))
            if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
    }
    {
        std::lock_guard lock(openMutex_);
        open_.erase(fd);
    }
    ::close(fd);
    return ok;
}

}  // namespace qb
