#pragma once
// The shared shape of every fan-out run: N clients over T threads, each client keeping at most
// W of its own messages in flight (it hears its own message back, as everyone does), a timed
// payload so that every receiver measures latency, and server CPU read from a clock the
// caller hands in.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
inline std::int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// A fixed-width text payload: sender, sequence number and send time, padded to `size`.
std::string makePayload(int sender, std::uint64_t seq, std::int64_t sentNs, std::size_t size);
bool readPayload(std::string_view p, int& sender, std::int64_t& sentNs);

// One client as the harness drives it. Deliveries are reported to the sink given at start.
class FanClient {
public:
    virtual ~FanClient() = default;
    virtual void pump() = 0;                          // receive; deliveries reach the sink here
    virtual void queue(std::string_view payload) = 0;  // to everyone, this client included
    virtual void queueToOthers(std::string_view payload) = 0;
    virtual void flush() = 0;                          // what was queued leaves as one batch
};

// Collects deliveries from any thread.
class Sink {
public:
    explicit Sink(int clients);
    void deliver(int receiver, std::string_view payload);
    void setMeasuring(bool on) { measuring_.store(on); }
    std::uint64_t delivered() const;
    std::uint64_t echoes(int client) const { return slots_[static_cast<std::size_t>(client)]->echoes.load(); }
    std::vector<std::uint32_t> latenciesUs() const;
    void reset();

private:
    struct Slot {
        std::mutex m;
        std::atomic<std::uint64_t> echoes{0};
        std::uint64_t count = 0;
        std::vector<std::uint32_t> lat;
    };
    std::vector<std::unique_ptr<Slot>> slots_;
    std::atomic<bool> measuring_{false};
};

struct FanoutResult {
    double seconds = 0;
    std::uint64_t deliveries = 0;
    double perSecond = 0;
    double serverCpuNsPerDelivery = 0;
    double p50us = 0;
    double p99us = 0;
};

struct FanoutPlan {
    int threads = 4;
    int window = 16;
    std::size_t payload = 64;
    double warmup = 0.5;
    double measure = 3.0;
};

// Runs the clients; serverCpuNs reads the server's CPU time so far.
FanoutResult runFanout(std::vector<std::unique_ptr<FanClient>>& clients, Sink& sink, const FanoutPlan& plan,
                       const std::function<std::int64_t()>& serverCpuNs);

// The burst: every client sends one record of `size` bytes to all others at once; returns the
// seconds until the last of N*(N-1) deliveries arrived (the median of `rounds`).
double runBurst(std::vector<std::unique_ptr<FanClient>>& clients, Sink& sink, std::size_t size, int threads, int rounds);

std::int64_t threadCpuNs(std::thread::native_handle_type t);
std::int64_t processCpuNs(int pid);

}  // namespace bench
