/*
 * Starts a nats-server child on a free loopback port and connects benchmark clients to it. Each
 * client publishes to the subject it also subscribes to, so its own messages come back and count
 * as echoes in the Sink. Messages arrive on the library's threads through onMessage, which is why
 * pump and flush have nothing to do. Check ok() on the server before using its port, and on each
 * client before queueing.
 */
#include "bench/realtime/NatsFanout.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nats/nats.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace bench {

namespace {
// Port 0 in the zeroed address lets the kernel choose. getsockname then reads the choice back, and
// closing the socket frees the port for the broker.
std::uint16_t freeTcpPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    std::uint16_t port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool accepts(std::uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

const char* natsProgram() {
    for (const char* p : {"/usr/sbin/nats-server", "/usr/bin/nats-server", "/usr/local/bin/nats-server"})
        if (::access(p, X_OK) == 0) return p;
    return nullptr;
}
}  // namespace

NatsServer::NatsServer() {
    const char* exe = natsProgram();
    if (!exe) return;
    std::uint16_t port = freeTcpPort();
    std::string portText = std::to_string(port);
    std::vector<std::string> args{exe, "-a", "127.0.0.1", "-p", portText};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, exe, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return;
    // Set before the wait, so that the destructor ends the child even if it never accepts a
    // connection. The wait is 200 tries 20 ms apart, about 4 seconds, and port_ stays 0 when it
    // runs out.
    pid_ = pid;
    for (int i = 0; i < 200; ++i) {
        if (accepts(port)) {
            port_ = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

NatsServer::~NatsServer() {
    // Without a child pid_ is -1, and kill with -1 would signal every process this one may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
}

namespace {
void onMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto* self = static_cast<std::pair<Sink*, int>*>(closure);
    // The view points into the message, so the delivery has to come before the destroy. The
    // callback owns the message and must free it.
    self->first->deliver(self->second, std::string_view(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg))));
    natsMsg_Destroy(msg);
}
}  // namespace

NatsClient::NatsClient(std::uint16_t port, int index, Sink& sink) : index_(index), sink_(sink) {
    natsOptions* opts = nullptr;
    if (natsOptions_Create(&opts) != NATS_OK) return;
    std::string url = "nats://127.0.0.1:" + std::to_string(port);
    natsOptions_SetURL(opts, url.c_str());
    natsOptions_UseGlobalMessageDelivery(opts, true);
    natsOptions_SetMaxPendingMsgs(opts, 1 << 20);
    if (natsConnection_Connect(&conn_, opts) != NATS_OK) conn_ = nullptr;
    natsOptions_Destroy(opts);
    if (!conn_) return;
    auto* closure = new std::pair<Sink*, int>(&sink_, index_);
    if (natsConnection_Subscribe(&sub_, conn_, "room", onMessage, closure) != NATS_OK) sub_ = nullptr;
    // Lifts the limits on waiting messages, since the library drops messages for a subscriber that
    // falls too far behind.
    natsSubscription_SetPendingLimits(sub_, -1, -1);
    // Waits for the server's answer, so the subscription is in place before the constructor
    // returns and other clients begin to publish.
    natsConnection_Flush(conn_);
    closure_ = closure;
}

NatsClient::~NatsClient() {
    if (sub_) {
        natsSubscription_Unsubscribe(sub_);
        natsSubscription_Destroy(sub_);
    }
    if (conn_) natsConnection_Destroy(conn_);
    delete static_cast<std::pair<Sink*, int>*>(closure_);
}

void NatsClient::queue(std::string_view payload) {
    natsConnection_Publish(conn_, "room", payload.data(), static_cast<int>(payload.size()));
}

}  // namespace bench
