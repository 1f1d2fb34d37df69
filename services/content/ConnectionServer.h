#pragma once
// The content server's connection loop: an httplib server whose accepted connections are served
// by our own loop instead of httplib's.
//
// One event-loop thread holds every connection while it is idle or while its request line and
// headers arrive; only a connection with a whole head in hand is given to one of a bounded pool
// of workers, which answers that one request and hands the connection back. So clients that
// send slowly, or keep connections open and silent, hold no worker, and an ordinary request is
// served at once however many of them there are. Bounds, each refused and logged:
//   - the request line, each header line and the head in total (431, then the connection ends;
//     nothing after an over-long head is read as a request);
//   - the whole request, head and body, must arrive within requestMs of its first byte
//     (408 when the head is late; the connection ends when the body is);
//   - open connections in all and from one address (503 and close beyond either).
// httplib handlers get no socket and httplib keeps a connection open after a reply that says
// "Connection: close"; ours knows the socket of the request being answered (to drop it), ends a
// connection after such a reply, and sets TCP_NODELAY on every accepted socket.
//
// Errors: a connection that fails to read or write, or breaks a bound, is closed; nothing is
// thrown.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace spdlog {
class logger;
}

namespace qb {

class ConnectionServer final : public httplib::Server {
public:
    ConnectionServer();
    ~ConnectionServer() override;

    // Settings; read when start() runs.
    int keepAliveMs = 5000;     // an idle connection between requests
    int requestMs = 10000;      // head and body of one request, from its first byte
    int readMs = 5000;          // one wait for body bytes
    int writeMs = 5000;         // one wait to send reply bytes
    int maxRequestsPerConnection = 1000;
    std::size_t maxRequestLine = 8000;  // bytes, line end included (below httplib's own 8 KiB)
    std::size_t maxHeaderLine = 8000;
    std::size_t maxHeaderBytes = 32 * 1024;  // request line and headers together
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 32;
    int workers = 8;
    // Connections the kernel queues before they are accepted. httplib listens with a queue of
    // five: more clients connecting at once have their handshakes dropped and retried a second
    // later, a second every one of them waits.
    int listenBacklog = 1024;
    std::shared_ptr<spdlog::logger> log;  // empty: nothing is logged

    // Starts the event loop and the workers; call once, before listening.
    void start();
    // After bind_to_port / bind_to_any_port: the listening socket takes listenBacklog
    // connections in its queue. False when the socket is not listening.
    bool widenBacklog();
    // Ends every open connection at once and stops the loop and the workers. Safe to call twice.
    void endConnections();

    // For the stand-in's tests: connections the loop holds and requests being answered.
    int openConnections() const;

    struct Connection;

private:
    bool process_and_close_socket(socket_t fd) override;

    void loop();
    void work();
    void admit(std::unique_ptr<Connection> c);
    // Reads what a held connection has sent; false when it must leave the loop (closed,
    // refused, or handed to a worker).
    bool take(Connection& c);
    // The head is whole (handed to a worker), broken (refused), or not yet complete.
    enum class Head { Incomplete, Whole, TooLarge };
    Head scan(Connection& c) const;
    void serve(std::unique_ptr<Connection> c);
    void refuse(Connection& c, int status, const char* reason, const std::string& why);
    void close(std::unique_ptr<Connection> c);
    void wake();

    mutable std::mutex mutex_;
    std::condition_variable workCv_;
    std::deque<std::unique_ptr<Connection>> incoming_;  // for the loop: new or handed back
    std::deque<std::unique_ptr<Connection>> ready_;     // for the workers: a whole head in hand
    std::set<int> busy_;                                // sockets a worker answers on
    std::map<std::string, int> perAddress_;
    int open_ = 0;
    bool started_ = false;
    bool stopping_ = false;
    int wakeFd_ = -1;
    std::thread loopThread_;
    std::vector<std::thread> workerThreads_;
};

// For a handler: the socket of the request this worker answers (-1 outside one).
int currentConnectionFd();
// For a handler: says "Connection: close" and ends the connection once this reply is out.
void closeAfterReply(httplib::Response& res);

}  // namespace qb
