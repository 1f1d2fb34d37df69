// What one peer that joins and leaves rooms in a loop costs the rest of the lobby: quizbingo's
// server on its own thread over ENet on 127.0.0.1, a lobby of 100 members that read all they
// get, rooms enough that the whole list is some 50 KB, and one churning peer. Prints the bytes
// the members received per second, the list updates each got per second, and how many of them
// the server cut off. By hand only; every run is bounded.
//
//   bench_lobby_churn [seconds]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/null_sink.h>

#include "platform/realtime/RoomClient.h"
#include "platform/realtime/wire/EnetClientLink.h"
#include "services/realtime/EnetServerHost.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMembers = 100;
constexpr int kHolders = 150;  // one listed room each

// Counts what a client link receives.
class CountingLink final : public qb::wire::ClientLink {
public:
    CountingLink(std::uint16_t port, std::uint64_t& bytes) : link_("127.0.0.1", port), bytes_(bytes) {}
    void send(std::vector<std::uint8_t> packet) override { link_.send(std::move(packet)); }
    std::optional<qb::wire::LinkEvent> poll() override {
        auto ev = link_.poll();
        if (ev && ev->kind == qb::wire::LinkEvent::Kind::Data) bytes_ += ev->bytes().size();
        return ev;
    }
    void flush() override { link_.flush(); }
    void close() override { link_.close(); }
    void setTimeout(std::uint32_t ms) override { link_.setTimeout(ms); }

private:
    qb::wire::EnetClientLink link_;
    std::uint64_t& bytes_;
};

struct Member : qb::RoomListener {
    std::unique_ptr<qb::RoomClient> client;
    qb::Connection listening;
    std::uint64_t bytes = 0;
    std::uint64_t lists = 0;
    bool dropped = false;
    void onRoomList(const std::vector<qb::RoomInfo>&) override { ++lists; }
    void onDisconnected(qb::DisconnectCause) override { dropped = true; }
};

std::shared_ptr<spdlog::logger> quiet() { return std::make_shared<spdlog::logger>("b", std::make_shared<spdlog::sinks::null_sink_mt>()); }

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    qb::wire::EnetServerOptions options;
    options.port = 0;
    qb::server::ServerConfig config;
    config.maxPeersPerAddress = 4096;  // every peer of the run comes from 127.0.0.1
    qb::server::EnetServerHost host(options, config, quiet());
    if (!host.ok()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread server([&] { host.run(stop, 1); });
    const std::uint16_t port = host.port();

    std::vector<std::unique_ptr<Member>> peers;
    auto add = [&] {
        auto m = std::make_unique<Member>();
        Member* self = m.get();
        m->client = std::make_unique<qb::RoomClient>(quiet(), [port, self] { return std::make_unique<CountingLink>(port, self->bytes); });
        m->listening = m->client->addListener(*m);
        peers.push_back(std::move(m));
        return self;
    };
    std::vector<Member*> members, holders;
    for (int i = 0; i < kMembers; ++i) members.push_back(add());
    for (int i = 0; i < kHolders; ++i) holders.push_back(add());
    Member* churner = add();
    auto pump = [&] {
        for (auto& p : peers) p->client->service();
    };
    auto pumpUntil = [&](auto cond, double bound) {
        auto until = Clock::now() + std::chrono::duration<double>(bound);
        while (Clock::now() < until && !cond()) pump();
        return cond();
    };
    const qb::AppSettings settings{"bench-lobby", "1", "", true};
    for (auto& p : peers) p->client->connect(settings);
    if (!pumpUntil([&] {
            for (auto& p : peers)
                if (!p->client->isReady()) return false;
            return true;
        }, 20)) {
        std::fprintf(stderr, "not every peer connected\n");
        stop = true;
        server.join();
        return 1;
    }
    qb::RoomOptions o;
    o.maxPlayers = 100;
    o.customProperties = {{"campaign", std::string(200, 'c')}};
    o.lobbyProperties = {"campaign"};
    for (int i = 0; i < kHolders; ++i) holders[static_cast<std::size_t>(i)]->client->createRoom("quizbingo_Campaign_" + std::to_string(i + 1), o);
    for (Member* m : members) m->client->joinLobby();
    pumpUntil([&] {
        for (Member* m : members)
            if (m->client->roomList().size() != kHolders) return false;
        return true;
    }, 20);
    // The whole list, as a member joining the lobby now gets it.
    Member& probe = *members.front();
    probe.client->leaveLobby();
    pumpUntil([] { return false; }, 0.5);
    probe.bytes = 0;
    probe.client->joinLobby();
    pumpUntil([&] { return probe.client->roomList().size() == kHolders; }, 5);
    const std::uint64_t listBytes = probe.bytes;
    for (Member* m : members) m->bytes = m->lists = 0;

    // The churn: create a room, leave it, as fast as the service answers.
    std::uint64_t changes = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    qb::RoomOptions small;
    while (Clock::now() < end) {
        if (churner->client->isReady()) {
            if (churner->client->createRoom("churn_" + std::to_string(changes), small)) ++changes;
        } else if (churner->client->inRoom()) {
            if (churner->client->leaveRoom()) ++changes;
        } else if (churner->dropped) {
            break;
        }
        pump();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t bytes = 0, lists = 0;
    int dropped = 0;
    for (Member* m : members) {
        bytes += m->bytes;
        lists += m->lists;
        dropped += m->dropped ? 1 : 0;
    }
    stop = true;
    server.join();
    std::printf("lobby churn over %.1f s: %d lobby members, %d listed rooms (whole list %.1f KB)\n", elapsed, kMembers, kHolders,
                static_cast<double>(listBytes) / 1024.0);
    std::printf("  churn: %.0f room joins and leaves per second by one peer\n", static_cast<double>(changes) / elapsed);
    std::printf("  lobby members received %.2f MB/s in all (%.1f KB/s each), %.1f list updates per second each\n",
                static_cast<double>(bytes) / elapsed / 1e6, static_cast<double>(bytes) / elapsed / 1024.0 / kMembers,
                static_cast<double>(lists) / elapsed / kMembers);
    std::printf("  lobby members cut off: %d of %d\n", dropped, kMembers);
    return 0;
}
