#pragma once
// The reference broker: nats-server as a child process and one C-client connection per
// client, all subscribed to one subject and publishing to it.
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/realtime/Harness.h"

struct __natsConnection;
struct __natsSubscription;

namespace bench {

class NatsServer {
public:
    NatsServer();
    ~NatsServer();
    bool ok() const { return pid_ > 0 && port_ != 0; }
    std::uint16_t port() const { return port_; }
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    std::uint16_t port_ = 0;
};

class NatsClient : public FanClient {
public:
    NatsClient(std::uint16_t port, int index, Sink& sink);
    ~NatsClient() override;
    bool ok() const { return conn_ != nullptr && sub_ != nullptr; }
    void pump() override {}
    void queue(std::string_view payload) override;
    void queueToOthers(std::string_view payload) override { queue(payload); }
    void flush() override {}

private:
    __natsConnection* conn_ = nullptr;
    __natsSubscription* sub_ = nullptr;
    int index_;
    Sink& sink_;
    void* closure_ = nullptr;
};

}  // namespace bench
