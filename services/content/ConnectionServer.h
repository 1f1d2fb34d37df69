#pragma once
// The content server's connection loop: an httplib server whose accepted connections are served
// by our own loop instead of httplib's. httplib hands handlers no socket and keeps a connection
// open after a reply that says "Connection: close"; ours knows the socket of the request being
// answered (to drop it), ends a connection after such a reply, sets TCP_NODELAY on every
// accepted socket, and lets endConnections() end idle kept-alive connections at once.
//
// Errors: a connection that fails to read or write is closed; nothing is thrown.
#include <httplib.h>

#include <mutex>
#include <set>

namespace qb {

class ConnectionServer final : public httplib::Server {
public:
    int keepAliveMs = 5000;
    int readMs = 5000;
    int writeMs = 5000;
    int maxRequestsPerConnection = 1000;

    // Ends every open connection; workers waiting on one return at once.
    void endConnections();

private:
    bool process_and_close_socket(socket_t fd) override;

    std::mutex openMutex_;
    std::set<int> open_;
    bool stopping_ = false;
};

// For a handler: the socket of the request this worker answers (-1 outside one).
int currentConnectionFd();
// For a handler: says "Connection: close" and ends the connection once this reply is out.
void closeAfterReply(httplib::Response& res);

}  // namespace qb
