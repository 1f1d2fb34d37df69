#pragma once
// One client connection as the room client and the chat client both run it: the link is made
// at the first service after start() (so a simulation can still point the App at its network),
// the hello leaves as soon as the link is up, outgoing messages are batched until flush(), and
// incoming packets are split into messages with every fault counted. A server that keeps
// sending bad messages is disconnected like any other faulty peer.
#include <functional>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "platform/realtime/wire/LifeGuard.h"
#include "platform/realtime/wire/Link.h"
#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"

namespace qb::wire {

class ClientSession {
public:
    using LinkMaker = std::function<std::unique_ptr<ClientLink>()>;
    struct Handlers {
        // A message from the server; false marks it as a fault (it was logged by the caller).
        std::function<bool(Msg, WireReader&)> message;
        // The link is gone; reason says why. Not called for abandon().
        std::function<void(CloseReason)> closed;
    };

    ClientSession(std::shared_ptr<spdlog::logger> log, std::string what);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // False when a connection is already under way. The hello is made when the link is up.
    bool start(LinkMaker make, std::function<Hello()> hello);
    bool active() const { return started_; }
    bool linkUp() const { return up_; }
    // Into the batch; false (and logged) when the message is empty (its encoder refused it),
    // too large, or the link is not up.
    bool send(const Bytes& message);
    void flush();
    // Reads everything waiting and raises the handlers; sends the batch afterwards.
    void service(const Handlers& handlers);
    // Closes after what was queued; handlers.closed follows at a later service.
    void close();
    // Drops the link without a word and forgets it.
    void abandon();
    void setTimeout(std::uint32_t ms);

    std::uint64_t packetsSent() const { return packetsSent_; }
    std::uint64_t messagesSent() const { return messagesSent_; }
    std::uint64_t messagesReceived() const { return messagesReceived_; }

private:
    void fault(const char* reason);
    void finish(const Handlers& handlers, CloseReason why);

    std::shared_ptr<spdlog::logger> log_;
    std::string what_;
    LinkMaker make_;
    std::function<Hello()> hello_;
    std::unique_ptr<ClientLink> link_;
    PacketBuilder out_;
    bool started_ = false;
    bool up_ = false;
    bool closing_ = false;
    int faults_ = 0;
    std::uint32_t timeoutMs_ = 0;
    LifeGuard life_;
    std::uint64_t packetsSent_ = 0;
    std::uint64_t messagesSent_ = 0;
    std::uint64_t messagesReceived_ = 0;
};

}  // namespace qb::wire
