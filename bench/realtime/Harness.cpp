/*
 * Drives a set of clients from a few threads and turns what they receive into throughput, latency
 * and CPU figures. The send time travels inside the payload text, so a receiver needs only the
 * shared steady clock to work out the latency. Clients hand their deliveries to the Sink, which
 * keeps one locked slot per receiver. Its echo counts flow back to the sending threads of
 * runFanout and limit how much they queue. Deliveries count only while measuring is on, so both
 * kinds of run reset the sink before they switch it on.
 */
#include "bench/realtime/Harness.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace bench {

// Zero padding keeps each field at the offset readPayload expects, for senders up to 99999. A size
// below the 43-character header is raised to it, so the header is never cut: size 10 gives 43
// bytes, size 64 gives the header and 21 dots.
std::string makePayload(int sender, std::uint64_t seq, std::int64_t sentNs, std::size_t size) {
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "s%05d n%012llu t%020lld ", sender, static_cast<unsigned long long>(seq),
                          static_cast<long long>(sentNs));
    std::string out(buf, static_cast<std::size_t>(n));
    out.resize(std::max(size, out.size()), '.');
    return out;
}

// The letters sit at offsets 0, 7 and 21, and the last digit of the time at 41. When it returns
// false, neither output has been written.
bool readPayload(std::string_view p, int& sender, std::int64_t& sentNs) {
    // "s<5 digits> n<12 digits> t<20 digits> " then padding.
    if (p.size() < 43 || p[0] != 's' || p[7] != 'n' || p[21] != 't') return false;
    sender = 0;
    for (int i = 1; i <= 5; ++i) sender = sender * 10 + (p[static_cast<std::size_t>(i)] - '0');
    sentNs = 0;
    for (int i = 22; i <= 41; ++i) sentNs = sentNs * 10 + (p[static_cast<std::size_t>(i)] - '0');
    return true;
}

Sink::Sink(int clients) {
    for (int i = 0; i < clients; ++i) slots_.push_back(std::make_unique<Slot>());
}

void Sink::deliver(int receiver, std::string_view payload) {
    int sender;
    std::int64_t sent;
    if (!readPayload(payload, sender, sent)) return;
    Slot& s = *slots_[static_cast<std::size_t>(receiver)];
    // Echoes count even while measuring is off, because the send window in runFanout depends on
    // them during the warmup too.
    if (sender == receiver) s.echoes.fetch_add(1, std::memory_order_relaxed);
    if (!measuring_.load(std::memory_order_relaxed)) return;
    std::int64_t lat = nowNs() - sent;
    std::lock_guard lock(s.m);
    // Counts every delivery but stores the latency of one in eight, the 1st, 9th, 17th and so on,
    // to keep the list short. Nanoseconds become whole microseconds: 1,234,567 is stored as 1234.
    if ((s.count++ & 7) == 0) s.lat.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(lat / 1000, 0)));
}

std::uint64_t Sink::delivered() const {
    std::uint64_t n = 0;
    for (auto& s : slots_) {
        std::lock_guard lock(s->m);
        n += s->count;
    }
    return n;
}

std::vector<std::uint32_t> Sink::latenciesUs() const {
    std::vector<std::uint32_t> all;
    for (auto& s : slots_) {
        std::lock_guard lock(s->m);
        all.insert(all.end(), s->lat.begin(), s->lat.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

// The echo counts stay as they are: runFanout resets while its senders run, and a cleared count
// would make their messages look unanswered and their windows full.
void Sink::reset() {
    for (auto& s : slots_) {
        std::lock_guard lock(s->m);
        s->count = 0;
        s->lat.clear();
    }
}

FanoutResult runFanout(std::vector<std::unique_ptr<FanClient>>& clients, Sink& sink, const FanoutPlan& plan,
                       const std::function<std::int64_t()>& serverCpuNs) {
    const int n = static_cast<int>(clients.size());
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    std::vector<std::uint64_t> sent(static_cast<std::size_t>(n), 0);
    for (int t = 0; t < plan.threads; ++t) {
        threads.emplace_back([&, t] {
            while (!stop.load(std::memory_order_relaxed)) {
                // Each thread takes every plan.threads-th client, so no two threads send for the
                // same one and sent[i] needs no lock. With 4 threads and 10 clients, thread 1
                // drives 1, 5 and 9.
                for (int i = t; i < n; i += plan.threads) {
                    FanClient& c = *clients[static_cast<std::size_t>(i)];
                    c.pump();
                    auto& s = sent[static_cast<std::size_t>(i)];
                    // With a window of 16, 40 sent and 30 echoed, 10 are in flight and 6 more are
                    // queued as one batch.
                    std::uint64_t inFlight = s - sink.echoes(i);
                    if (inFlight >= static_cast<std::uint64_t>(plan.window)) continue;
                    for (std::uint64_t k = inFlight; k < static_cast<std::uint64_t>(plan.window); ++k) c.queue(makePayload(i, s++, nowNs(), plan.payload));
                    c.flush();
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(plan.warmup));
    sink.reset();
    sink.setMeasuring(true);
    const std::int64_t cpu0 = serverCpuNs();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(plan.measure));
    sink.setMeasuring(false);
    const auto t1 = Clock::now();
    const std::int64_t cpu1 = serverCpuNs();
    // The senders must be joined before the drain, which pumps the same clients from this thread.
    // Measuring is already off, so drained messages no longer add to the count.
    stop = true;
    for (auto& th : threads) th.join();
    // Drain what is still on its way, so the next run starts clean.
    for (int k = 0; k < 200; ++k)
        for (auto& c : clients) c->pump();

    FanoutResult r;
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.deliveries = sink.delivered();
    r.perSecond = static_cast<double>(r.deliveries) / r.seconds;
    r.serverCpuNsPerDelivery = r.deliveries ? static_cast<double>(cpu1 - cpu0) / static_cast<double>(r.deliveries) : 0;
    auto lat = sink.latenciesUs();
    // Without samples both percentiles stay 0. With 200 sorted samples p50 is index 100 and p99 is
    // index 198.
    if (!lat.empty()) {
        r.p50us = lat[lat.size() / 2];
        r.p99us = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];
    }
    return r;
}

double runBurst(std::vector<std::unique_ptr<FanClient>>& clients, Sink& sink, std::size_t size, int threads, int rounds) {
    const int n = static_cast<int>(clients.size());
    // Each client reaches all but itself, so 100 clients make 9,900 deliveries.
    const std::uint64_t want = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n - 1);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        sink.reset();
        sink.setMeasuring(true);
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<bool> done{false};
        std::int64_t start = 0;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                ready.fetch_add(1);
                while (!go.load()) {
                }
                for (int i = t; i < n; i += threads) {
                    auto& c = *clients[static_cast<std::size_t>(i)];
                    c.queueToOthers(makePayload(i, static_cast<std::uint64_t>(round), nowNs(), size));
                    c.flush();
                }
                while (!done.load(std::memory_order_relaxed))
                    for (int i = t; i < n; i += threads) clients[static_cast<std::size_t>(i)]->pump();
            });
        }
        // Waits until every thread spins on go, so that starting the threads is not part of the
        // measured time.
        while (ready.load() < threads) {
        }
        start = nowNs();
        go = true;
        // A round gets 20 seconds. If the count falls short by then, end stays 0 and the whole
        // burst returns -1, dropping the rounds already timed.
        const std::int64_t limit = start + 20'000'000'000LL;
        std::int64_t end = 0;
        while (nowNs() < limit) {
            if (sink.delivered() >= want) {
                end = nowNs();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        done = true;
        for (auto& th : pool) th.join();
        sink.setMeasuring(false);
        if (end == 0) {
            std::fprintf(stderr, "burst round %d: only %llu of %llu deliveries\n", round, static_cast<unsigned long long>(sink.delivered()),
                         static_cast<unsigned long long>(want));
            return -1;
        }
        times.push_back(static_cast<double>(end - start) * 1e-9);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Takes in stragglers while measuring is off, so they are not counted in the next round.
        for (int k = 0; k < 50; ++k)
            for (auto& c : clients) c->pump();
    }
    std::sort(times.begin(), times.end());
    // The median needs at least one round. For an even number it is the upper of the two middle
    // values: with 4 rounds, the third smallest.
    return times[times.size() / 2];
}

std::int64_t threadCpuNs(std::thread::native_handle_type t) {
    clockid_t cid;
    if (pthread_getcpuclockid(t, &cid) != 0) return 0;
    timespec ts{};
    clock_gettime(cid, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::int64_t processCpuNs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last closing one. The first word after it is field 3, which is why the
    // loop starts there. A process that is gone gives empty text and 0.
    auto close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    // Both times are in clock ticks. At 100 ticks per second, 250 user and 50 system ticks make 3
    // seconds, or 3,000,000,000 ns.
    return (utime + stime) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

}  // namespace bench
