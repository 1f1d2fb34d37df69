#pragma once
// The baseline: a broadcast server and its clients on bare ENet, with the same peers, payload
// and batching as the room service (every message a peer sends in one round travels in one
// packet; the server forwards everything it got in one round as one packet per peer), and
// none of its work: no rooms, no decoding, no stamping, no checks.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/realtime/Harness.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace bench {

class BareServer {
public:
    explicit BareServer(std::uint16_t port = 0);
    ~BareServer();
    std::uint16_t port() const { return port_; }
    void start();  // serves on its own thread
    void stop();
    std::int64_t cpuNs() { return threadCpuNs(thread_.native_handle()); }
    // Serves until stop is set (the standalone program's loop).
    void run(const std::atomic<bool>& stop);

private:
    ENetHost* host_ = nullptr;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

class BareClient : public FanClient {
public:
    BareClient(std::uint16_t port, int index, Sink& sink);
    ~BareClient() override;
    bool connected() const { return connected_; }
    void pump() override;
    void queue(std::string_view payload) override { add(0, payload); }
    void queueToOthers(std::string_view payload) override { add(1, payload); }
    void flush() override;

private:
    void add(std::uint8_t toOthers, std::string_view payload);

    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    int index_;
    Sink& sink_;
    std::vector<std::uint8_t> out_;
};

}  // namespace bench
