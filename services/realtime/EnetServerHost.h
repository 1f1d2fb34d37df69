#pragma once
// The server core behind ENet, run by quizbingo-server and the benchmarks: one thread polls the
// socket, feeds the core and flushes its batches after every round of events.
#include <atomic>
#include <cstdint>
#include <memory>

#include <spdlog/spdlog.h>

#include "platform/realtime/wire/EnetServerLink.h"
#include "services/realtime/ServerCore.h"

namespace qb::server {

class EnetServerHost {
public:
    EnetServerHost(const wire::EnetServerOptions& options, const ServerConfig& config, std::shared_ptr<spdlog::logger> log);
    bool ok() const { return link_.ok(); }
    std::uint16_t port() const { return link_.port(); }
    // Serves until stop becomes true; it is checked at least every waitMs.
    void run(const std::atomic<bool>& stop, int waitMs = 5);
    // One round: the events that wait (the first waited for up to waitMs), then flush.
    void serveOnce(int waitMs);
    ServerCore& core() { return core_; }

private:
    wire::EnetServerLink link_;
    ServerCore core_;
};

}  // namespace qb::server
