#include "services/realtime/EnetServerHost.h"

#include <chrono>

namespace qb::server {

namespace {
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

EnetServerHost::EnetServerHost(const wire::EnetServerOptions& options, const ServerConfig& config, std::shared_ptr<spdlog::logger> log)
    : link_(options), core_(config, std::move(log)) {}

void EnetServerHost::serveOnce(int waitMs) { core_.serve(link_, secondsNow(), waitMs); }

void EnetServerHost::run(const std::atomic<bool>& stop, int waitMs) {
    while (!stop.load(std::memory_order_relaxed)) serveOnce(waitMs);
    // Whatever was queued for the peers still leaves before the socket closes.
    core_.flush(link_);
    link_.flush();
}

}  // namespace qb::server
