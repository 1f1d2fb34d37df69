#pragma once
// A client link over ENet: one host with one peer, reliable packets on channel 0, serviced
// only when polled (from the caller's thread).
#include <cstdint>
#include <string>

#include "platform/realtime/wire/Link.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace qb::wire {

// Sets ENet up once per process; false when it cannot start.
bool ensureEnet();

// The disconnect data that marks a close asked for by the other side; a timeout carries 0.
inline constexpr std::uint32_t kEnetByeData = 0x51420001;

class EnetClientLink final : public ClientLink {
public:
    // Starts connecting to host:port; a failure surfaces as Closed(ConnectFailed) at the first poll.
    // from: the local address to send from (any when empty).
    EnetClientLink(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs = 10000, const std::string& from = {});
    ~EnetClientLink() override;
    EnetClientLink(const EnetClientLink&) = delete;
    EnetClientLink& operator=(const EnetClientLink&) = delete;

    void send(std::vector<std::uint8_t> packet) override;
    std::optional<LinkEvent> poll() override;
    void flush() override;
    void close() override;
    void setTimeout(std::uint32_t ms) override;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    bool closing_ = false;
    bool closed_ = false;
    std::optional<CloseReason> pending_;  // a close to report at the next poll
    std::uint32_t timeoutMs_;
};

}  // namespace qb::wire
