// 25 rooms of 4 talkers (100 streams of 20 ms frames) relayed on 127.0.0.1, first through the
// server core's voice service behind ENet, then through a bare ENet relay that forwards the
// same packets to the same listeners and does nothing else. Reported for each: the relay
// thread's CPU per relayed frame and as a share of one core, and the one-way latency from the
// frame's capture to its play-out behind a 40 ms jitter buffer (p50, p99).
#include <enet/enet.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <spdlog/sinks/null_sink.h>

#include "platform/realtime/RoomClient.h"
#include "platform/realtime/wire/ClientSession.h"
#include "platform/realtime/wire/EnetClientLink.h"
#include "platform/realtime/wire/Messages.h"
#include "platform/voice/VoiceAudio.h"
#include "platform/voice/VoiceWire.h"
#include "services/realtime/EnetServerHost.h"

namespace {

using namespace qb;
using namespace qb::voice;
using Clock = std::chrono::steady_clock;

// With 25 rooms of 4, there are 100 talkers at 50 frames a second, and a frame goes to the 3
// others in its room, so a relay has about 15,000 frames to send a second.
constexpr int kRooms = 25;
constexpr int kTalkers = 4;
// Must stay at 8 or more, because framePayload() writes an 8-byte time stamp at the front.
constexpr std::size_t kPayload = 60;  // about what 24 kbit/s speech takes per frame
constexpr double kMeasure = 5.0;

// Sender and listener share this one steady clock in one process, so a stamp taken at capture can
// be subtracted at play-out without any clock offset.
std::int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }
double seconds() { return static_cast<double>(nowNs()) * 1e-9; }

// Reads the CPU time a thread has used since it started, so callers take two readings and
// subtract. The thread must not have been joined yet, as its handle is no longer valid afterwards.
// Gives 0 when the thread has no readable clock.
std::int64_t threadCpuNs(pthread_t t) {
    clockid_t id;
    if (pthread_getcpuclockid(t, &id) != 0) return 0;
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::shared_ptr<spdlog::logger> quiet() { return std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>()); }

// Builds a frame whose first 8 bytes are its capture time in nanoseconds, in host byte order; the
// rest is filler. Listener::play() reads the stamp back to get the latency.
std::vector<std::uint8_t> framePayload() {
    std::vector<std::uint8_t> p(kPayload, 0x5a);
    const std::int64_t t = nowNs();
    std::memcpy(p.data(), &t, sizeof t);
    return p;
}

// What every listener does with a frame: into the speaker's jitter buffer, and the latency of
// each frame as it plays.
struct Listener {
    // One buffer per speaker, since sequence numbers are counted separately by each talker and
    // would clash in a shared one.
    std::map<std::uint32_t, JitterBuffer> streams;
    void arrive(std::uint32_t speaker, std::uint16_t seq, std::vector<std::uint8_t> payload) {
        // try_emplace builds the buffer, with its 40 ms delay, on a speaker's first frame and
        // finds the existing one after that.
        streams.try_emplace(speaker, 0.04).first->second.push(seq, std::move(payload), seconds());
    }
    // Takes out the frames that are due even when record is false, so that warm-up frames leave
    // the buffers without entering the figures.
    void play(std::vector<double>& latenciesMs, bool record) {
        const double now = seconds();
        for (auto& [speaker, jb] : streams)
            for (auto& p : jb.due(now)) {
                // A payload shorter than 8 bytes cannot hold the time stamp.
                if (!record || p.size() < 8) continue;
                std::int64_t t;
                std::memcpy(&t, p.data(), sizeof t);
                // The clock is read again for each frame. A frame stamped at 1,000,000,000 ns and
                // played at 1,042,000,000 ns gives 42 ms.
                latenciesMs.push_back(static_cast<double>(nowNs() - t) * 1e-6);
            }
    }
};

// The all-zero default doubles as the result of a run that could not start; main() checks for it
// before dividing.
struct Result {
    double cpuNsPerFrame = 0;
    double coreShare = 0;
    double p50 = 0, p99 = 0;
    std::uint64_t relayed = 0;
};

void print(const char* what, const Result& r) {
    std::printf("%-26s %9llu frames relayed  %7.0f ns CPU per frame  %5.1f %% of a core  latency p50 %5.1f ms  p99 %5.1f ms\n", what,
                static_cast<unsigned long long>(r.relayed), r.cpuNsPerFrame, r.coreShare * 100, r.p50, r.p99);
}

// Sorts v in place and picks by index, without interpolation: for 200 samples p50 is element 100
// and p99 is element 198. With no samples, both figures stay 0.
void percentiles(std::vector<double>& v, Result& r) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    r.p50 = v[v.size() / 2];
    r.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// --- through the voice service ----------------------------------------------------------------

struct Talker {
    int room = 0;
    std::string account;
    std::unique_ptr<RoomClient> rooms;
    std::unique_ptr<wire::ClientSession> voice;
    // The message handler set in runOurs() keeps a raw pointer to its Talker, so a Talker must not
    // move once that handler exists.
    wire::ClientSession::Handlers handlers;
    // Known once VoiceJoined arrives, and then put into every audio frame the talker sends.
    std::uint32_t channelId = 0;
    // Wraps after 65,536 frames, about 22 minutes at 50 a second; a run of 6 seconds sends about
    // 300.
    std::uint16_t seq = 0;
    bool ready = false;
    Listener listener;
};

// Every talker sends a frame each 20 ms; after a second's warm-up the relay thread's CPU and
// the frames it relayed are measured for kMeasure seconds, with each frame's latency.
template <class Relayed, class SendAll, class Pump>
Result measure(std::thread& relayThread, Relayed relayed, SendAll sendAll, Pump pump) {
    // Runs the send and receive side of all talkers on the calling thread, so the CPU read from
    // relayThread contains none of the clients' work. The thread must still be running when this
    // returns.
    std::vector<double> latencies;
    const double start = seconds();
    double next = start;
    std::int64_t cpu0 = 0;
    std::uint64_t relayed0 = 0;
    bool measuring = false;
    while (seconds() < start + 1.0 + kMeasure) {
        const double now = seconds();
        if (!measuring && now >= start + 1.0) {
            measuring = true;
            // The CPU time and the frame count are read together at the end of the warm-up, so
            // that both differences below cover the same span.
            cpu0 = threadCpuNs(relayThread.native_handle());
            relayed0 = relayed();
        }
        if (now >= next) {
            sendAll();
            // Advances from the planned time and not from now, so a late pass does not lower the
            // average rate. If the frame due at 0.020 s goes out at 0.023 s, the next is still due
            // at 0.040 s.
            next += kFrameSeconds;
        }
        pump(latencies, measuring);
        // Keeps this loop from taking a whole core, at the cost of noticing an arrival or a due
        // frame up to about half a millisecond late.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Result r;
    const std::int64_t cpu = threadCpuNs(relayThread.native_handle()) - cpu0;
    r.relayed = relayed() - relayed0;
    r.cpuNsPerFrame = r.relayed ? static_cast<double>(cpu) / static_cast<double>(r.relayed) : 0;
    // CPU nanoseconds to seconds, over the measured time: 500,000,000 ns in 5 s is 0.1, printed as
    // 10.0 %.
    r.coreShare = static_cast<double>(cpu) * 1e-9 / kMeasure;
    percentiles(latencies, r);
    return r;
}

Result runOurs() {
    wire::EnetServerOptions options;
    // Port 0 lets the system choose a free port; the clients get the real one from host.port()
    // below.
    options.port = 0;
    server::ServerConfig config;
    config.maxPeersPerAddress = 1024;  // every talker comes from 127.0.0.1
    // Twice the 50 frames a second that a talker sends.
    config.voice.frameRate = 100;
    config.voice.frameBurst = 200;
    server::EnetServerHost host(options, config, quiet());
    if (!host.ok()) {
        std::fprintf(stderr, "the server could not listen\n");
        return {};
    }
    const std::uint16_t port = host.port();
    std::atomic<bool> stop{false};
    // This is the thread whose CPU is measured. It uses host and stop by reference, so it has to
    // be joined before either goes out of scope.
    std::thread serverThread([&] { host.run(stop, 1); });

    // Held by pointer so that a Talker keeps its address while the vector grows and while its
    // handlers point at it.
    std::vector<std::unique_ptr<Talker>> talkers;
    for (int r = 0; r < kRooms; ++r)
        for (int k = 0; k < kTalkers; ++k) {
            auto t = std::make_unique<Talker>();
            t->room = r;
            t->account = "bench-" + std::to_string(r) + "-" + std::to_string(k);
            t->rooms = std::make_unique<RoomClient>(quiet(), [port] { return std::make_unique<wire::EnetClientLink>("127.0.0.1", port); });
            t->rooms->setNickName(t->account);
            t->rooms->connect(AppSettings{"bench", "1", "", false});
            talkers.push_back(std::move(t));
        }
    auto pumpRooms = [&] {
        for (auto& t : talkers) t->rooms->service();
    };
    // Services all connections on this thread until done() holds, and returns false once limit
    // seconds have passed. The clients are driven from here, so a wait that merely slept would not
    // move them on.
    auto until = [&](auto done, double limit) {
        const double end = seconds() + limit;
        while (seconds() < end) {
            pumpRooms();
            for (auto& t : talkers)
                if (t->voice) t->voice->service(t->handlers);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    until([&] { return std::all_of(talkers.begin(), talkers.end(), [](auto& t) { return t->rooms->isReady(); }); }, 20);
    RoomOptions ro;
    ro.maxPlayers = kTalkers;
    // The four talkers of a room ask for the same name, so whichever request comes first creates
    // the room and the others join it.
    for (auto& t : talkers) t->rooms->joinOrCreateRoom("voice-room-" + std::to_string(t->room), ro);
    if (!until([&] { return std::all_of(talkers.begin(), talkers.end(), [](auto& t) { return t->rooms->inRoom(); }); }, 20))
        std::fprintf(stderr, "not every talker got into its room\n");

    for (auto& t : talkers) {
        Talker* tp = t.get();
        const std::string channel = voiceChannelName("voice-room-" + std::to_string(t->room));
        tp->voice = std::make_unique<wire::ClientSession>(quiet(), "bench voice");
        // The handshake runs as a chain of replies: Welcome asks for a login token, that token
        // logs in, VoiceLoggedIn asks for a join token for the channel, that token joins, and
        // VoiceJoined marks the talker ready. A record that does not decode returns false.
        tp->handlers.message = [tp, channel](wire::Msg kind, wire::WireReader& r) {
            switch (kind) {
                case wire::Msg::Welcome:
                    tp->voice->send(encode(TokenRequestRecord{tp->account, "", std::string(kActionLogin)}));
                    return true;
                case wire::Msg::VoiceToken: {
                    TokenRecord m;
                    if (!decode(r, m)) return false;
                    // Login and join tokens arrive in the same kind of message; the action in the
                    // record tells which step comes next.
                    if (m.action == kActionLogin) tp->voice->send(encode(LoginRecord{tp->account, tp->account, m.token}));
                    else tp->voice->send(encode(JoinRecord{channel, ChannelType::NonPositional, true, false, true, m.token}));
                    return true;
                }
                case wire::Msg::VoiceLoggedIn:
                    tp->voice->send(encode(TokenRequestRecord{tp->account, channel, std::string(kActionJoin)}));
                    return true;
                case wire::Msg::VoiceJoined: {
                    ChannelStateRecord m;
                    if (!decode(r, m)) return false;
                    tp->channelId = m.channelId;
                    tp->ready = true;
                    return true;
                }
                case wire::Msg::VoiceFrame: {
                    AudioRecord m;
                    if (!decode(r, m)) return false;
                    tp->listener.arrive(m.speaker, m.seq, std::move(m.payload));
                    return true;
                }
                case wire::Msg::Refused:
                case wire::Msg::OpFailed: {
                    // One counter shared by all talkers, so at most three refusals are printed for
                    // the whole run.
                    static int told = 0;
                    if (told++ < 3) std::fprintf(stderr, "voice service: %s refused something\n", tp->account.c_str());
                    return true;
                }
                default: return true;
            }
        };
        // The ticket comes from the talker's room session, so the rooms part has to be connected
        // before voice starts. It is copied into the closure that builds the Hello.
        const std::string ticket = t->rooms->sessionTicket();
        tp->voice->start([port] { return std::make_unique<wire::EnetClientLink>("127.0.0.1", port); }, [ticket] {
            wire::Hello h;
            h.service = wire::Service::Voice;
            h.appId = "bench";
            h.appVersion = "1";
            h.ticket = ticket;
            return h;
        });
    }
    // A shortfall is reported with the server's own counts, and the measurement still goes ahead
    // with the talkers as they are.
    if (!until([&] { return std::all_of(talkers.begin(), talkers.end(), [](auto& t) { return t->ready; }); }, 20)) {
        const auto n = std::count_if(talkers.begin(), talkers.end(), [](auto& t) { return t->ready; });
        const auto& s = host.core().voiceStats();
        std::fprintf(stderr, "only %ld of %zu talkers joined their channel (tokens %llu granted, %llu refused; joins %llu refused)\n",
                     static_cast<long>(n), talkers.size(), static_cast<unsigned long long>(s.tokensGranted),
                     static_cast<unsigned long long>(s.tokensRefused), static_cast<unsigned long long>(s.joinsRefused));
    }

    // The CPU figure takes in whatever the server thread does in this time, including serving the
    // room connections, and not just the voice frames.
    const Result r = measure(
        serverThread, [&] { return host.core().voiceStats().framesRelayed; },
        [&] {
            for (auto& t : talkers) {
                AudioRecord a{t->channelId, 0, t->seq++, framePayload()};
                t->voice->send(encode(wire::Msg::VoiceAudio, a));
                t->voice->flush();
            }
        },
        [&](std::vector<double>& latencies, bool measuring) {
            for (auto& t : talkers) {
                t->voice->service(t->handlers);
                t->listener.play(latencies, measuring);
            }
            pumpRooms();
        });
    // The server thread is stopped first; the talkers, declared after host, are then destroyed
    // before it.
    stop = true;
    serverThread.join();
    return r;
}

// --- the bare ENet relay ----------------------------------------------------------------------

// Packet: room (1 byte), speaker (4), seq (2), payload. The relay sends it on to the room's
// other members that said hello with the same room byte.
Result runBare() {
    qb::wire::ensureEnet();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    // 256 peer slots for the 100 talkers, one channel, and no bandwidth limit in either direction.
    ENetHost* server = enet_host_create(&address, 256, 1, 0, 0);
    if (!server) return {};
    const std::uint16_t port = server->address.port;
    std::atomic<bool> stop{false};
    // Counted on the relay thread and read by measure() on the main thread, hence atomic.
    std::atomic<std::uint64_t> relayed{0};
    std::thread relay([&] {
        std::map<ENetPeer*, int> roomOf;
        std::map<int, std::vector<ENetPeer*>> members;
        while (!stop.load(std::memory_order_relaxed)) {
            ENetEvent ev;
            // Waits at most 1 ms for traffic, so the stop flag is seen soon even when nothing
            // arrives.
            int got = enet_host_service(server, &ev, 1);
            while (got > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    const std::uint8_t* d = ev.packet->data;
                    const int room = d[0];
                    // A peer's first packet enters it in its room, whatever the packet's length.
                    // The one-byte hello therefore lets a talker receive before it has sent any
                    // audio.
                    if (!roomOf.count(ev.peer)) {
                        roomOf[ev.peer] = room;
                        members[room].push_back(ev.peer);
                    }
                    // A one-byte packet is a hello and is not passed on.
                    if (ev.packet->dataLength > 1) {
                        for (ENetPeer* p : members[room])
                            if (p != ev.peer) {
                                // ENet takes over a packet that it sends, so each listener gets
                                // its own copy, and the received one can be destroyed below.
                                enet_peer_send(p, 0, enet_packet_create(d, ev.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                                // Counts copies sent, not frames received: one frame in a room of
                                // four adds 3.
                                relayed.fetch_add(1, std::memory_order_relaxed);
                            }
                    }
                    enet_packet_destroy(ev.packet);
                }
                // Takes the events already queued without waiting again, so a burst is handled in
                // one pass before the flush.
                got = enet_host_check_events(server, &ev);
            }
            enet_host_flush(server);
        }
    });

    struct BareTalker {
        ENetHost* host = nullptr;
        ENetPeer* peer = nullptr;
        int room = 0;
        std::uint32_t speaker = 0;
        std::uint16_t seq = 0;
        bool connected = false;
        Listener listener;
    };
    std::vector<BareTalker> talkers(kRooms * kTalkers);
    for (std::size_t i = 0; i < talkers.size(); ++i) {
        auto& t = talkers[i];
        // Integer division groups the talkers in fours: 0 to 3 are in room 0, and 99 is in room
        // 24.
        t.room = static_cast<int>(i) / kTalkers;
        t.speaker = static_cast<std::uint32_t>(i + 1);
        t.host = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        t.peer = enet_host_connect(t.host, &to, 1, 0);
    }
    // Polls each client without blocking, plays what is due, and flushes. While connecting,
    // latencies is null and nothing is played.
    auto pump = [&](std::vector<double>* latencies, bool record) {
        for (auto& t : talkers) {
            ENetEvent ev;
            while (enet_host_service(t.host, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    t.connected = true;
                    std::uint8_t hello = static_cast<std::uint8_t>(t.room);
                    enet_peer_send(t.peer, 0, enet_packet_create(&hello, 1, ENET_PACKET_FLAG_RELIABLE));
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    const std::uint8_t* d = ev.packet->data;
                    std::uint32_t speaker;
                    std::uint16_t seq;
                    // The fields sit at unaligned offsets behind the room byte, so they are copied
                    // out rather than read through a cast pointer.
                    std::memcpy(&speaker, d + 1, 4);
                    std::memcpy(&seq, d + 5, 2);
                    t.listener.arrive(speaker, seq, std::vector<std::uint8_t>(d + 7, d + ev.packet->dataLength));
                    enet_packet_destroy(ev.packet);
                }
            }
            if (latencies) t.listener.play(*latencies, record);
            enet_host_flush(t.host);
        }
    };
    const double connectBy = seconds() + 10;
    while (seconds() < connectBy && !std::all_of(talkers.begin(), talkers.end(), [](auto& t) { return t.connected; })) {
        pump(nullptr, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Gives the relay time to take in the last hellos, so that every room's member list is filled
    // before audio starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Result r = measure(
        relay, [&] { return relayed.load(); },
        [&] {
            for (auto& t : talkers) {
                std::vector<std::uint8_t> p(7);
                p[0] = static_cast<std::uint8_t>(t.room);
                std::memcpy(p.data() + 1, &t.speaker, 4);
                std::memcpy(p.data() + 5, &t.seq, 2);
                ++t.seq;
                auto body = framePayload();
                p.insert(p.end(), body.begin(), body.end());
                // Only queued here; measure() calls pump right after sendAll, and that services
                // and flushes the host.
                enet_peer_send(t.peer, 0, enet_packet_create(p.data(), p.size(), ENET_PACKET_FLAG_RELIABLE));
            }
        },
        [&](std::vector<double>& latencies, bool measuring) { pump(&latencies, measuring); });
    stop = true;
    // The relay thread uses server until it ends, so the join has to come before the hosts are
    // destroyed.
    relay.join();
    for (auto& t : talkers) enet_host_destroy(t.host);
    enet_host_destroy(server);
    return r;
}

}  // namespace

int main() {
    std::printf("voice relay: %d rooms of %d talkers, a %zu-byte frame every 20 ms each, %.0f s measured, 40 ms jitter buffer\n", kRooms,
                kTalkers, kPayload, kMeasure);
    // The two runs follow one another, so neither relay competes with the other for the CPU.
    const Result ours = runOurs();
    const Result bare = runBare();
    print("quizbingo-server voice", ours);
    print("bare ENet relay", bare);
    if (bare.cpuNsPerFrame > 0) std::printf("CPU per relayed frame: %.2f x the bare relay\n", ours.cpuNsPerFrame / bare.cpuNsPerFrame);
    return 0;
}
