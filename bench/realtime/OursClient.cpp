/*
 * Lets the harness drive a RoomClient and gathers many of them in one room before a run. Payloads
 * travel as the text argument of procedure "F" on view 1. The bound handler passes them to the
 * Sink, which must therefore outlive the client. gatherInOneRoom has to succeed before anything is
 * queued.
 */
#include "bench/realtime/OursClient.h"

#include <spdlog/sinks/null_sink.h>

#include <thread>

namespace bench {

OursClient::OursClient(qb::RoomClient::LinkMaker link, int index, Sink& sink) {
    auto log = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    client_ = std::make_unique<qb::RoomClient>(log, std::move(link));
    bound_ = client_->bind(1, "F", [&sink, index](const qb::RpcCall& c) {
        // A call whose first argument is not text is ignored.
        if (auto* t = c.textArg(0)) sink.deliver(index, *t);
    });
}

// The sender is among the targets, so its own copy returns as the echo that runFanout waits for.
void OursClient::queue(std::string_view payload) { client_->call(1, "F", qb::RpcTarget::All, {std::string(payload)}); }

void OursClient::queueToOthers(std::string_view payload) { client_->call(1, "F", qb::RpcTarget::Others, {std::string(payload)}); }

bool gatherInOneRoom(std::vector<std::unique_ptr<FanClient>>& clients, const std::function<void()>& between) {
    // Each wait has its own bound of 20 seconds. A given between runs in every round and replaces
    // the short sleep.
    auto pumpUntil = [&](const std::function<bool()>& cond) {
        auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            for (auto& c : clients) c->pump();
            if (between) between();
            if (cond()) return true;
            if (!between) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    };
    // The cast is unchecked, so every entry must be an OursClient.
    auto room = [&](std::size_t i) -> qb::RoomClient& { return static_cast<OursClient&>(*clients[i]).room(); };
    for (std::size_t i = 0; i < clients.size(); ++i) room(i).connect({"bench", "1", "", false});
    if (!pumpUntil([&] {
            for (std::size_t i = 0; i < clients.size(); ++i)
                if (!room(i).isReady()) return false;
            return true;
        }))
        return false;
    qb::RoomOptions o;
    o.maxPlayers = 255;
    // Clients enter one at a time, so the first has the room before the next asks for it.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        room(i).joinOrCreateRoom("fanout", o);
        if (!pumpUntil([&] { return room(i).inRoom(); })) return false;
    }
    // Being in the room is not enough: each client must also see all the others. With 10 clients,
    // the first waits until its count has grown from 1 to 10.
    return pumpUntil([&] {
        for (std::size_t i = 0; i < clients.size(); ++i)
            if (room(i).room()->playerCount() != static_cast<int>(clients.size())) return false;
        return true;
    });
}

}  // namespace bench
