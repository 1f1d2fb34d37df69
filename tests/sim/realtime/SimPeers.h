/*
 * Puts several room clients in one simulation, so a test can act as one peer and read what the
 * others were told. The usual order is add, connectAll, gather, then comparing the recorded
 * events. Simulated time is advanced here only through runUntil and frames, so a test must call
 * one of them, directly or through the helpers, before it looks for the effect of a request.
 */
#pragma once
// Peers of a simulated room service: Apps in one Simulation, each with its room client and a
// recorder of the callbacks it got, in the order it got them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/LoopbackServices.h"

namespace qb::test {

// Callbacks become short strings such as "arrived:Bo", so a test can compare a whole sequence at
// once. Room lists and lobby statistics stay out of events and are only counted, with the latest
// room list kept.
class Recorder : public RoomListener {
public:
    std::vector<std::string> events;
    std::vector<RoomInfo> lastList;
    int lists = 0;
    int stats = 0;

    void onReady() override { events.push_back("ready"); }
    void onDisconnected(DisconnectCause c) override { events.push_back(std::string("disconnected:") + toString(c)); }
    void onRoomCreated() override { events.push_back("created"); }
    void onRoomEntered() override { events.push_back("entered"); }
    void onRoomEntryFailed(int code, const std::string&) override { events.push_back("failed:" + std::to_string(code)); }
    void onRoomExited() override { events.push_back("exited"); }
    void onPlayerArrived(const Player& p) override { events.push_back("arrived:" + p.nickName); }
    void onPlayerDeparted(const Player& p) override { events.push_back("departed:" + p.nickName); }
    void onMasterChanged(const Player& p) override { events.push_back("master:" + p.nickName); }
    void onPlayerRenamed(const Player& p) override { events.push_back("renamed:" + p.nickName); }
    void onLobbyEntered() override { events.push_back("lobby"); }
    void onLobbyExited() override { events.push_back("lobby-left"); }
    void onRoomList(const std::vector<RoomInfo>& rooms) override {
        lastList = rooms;
        ++lists;
    }
    void onLobbyStats(const std::vector<LobbyStats>&) override { ++stats; }
    // Empties the event log only; lastList, lists and stats carry on, so compare those counts with
    // an earlier reading.
    void clear() { events.clear(); }
};

struct Peer {
    App* app;
    RoomClient* client;
    std::unique_ptr<Recorder> rec;
    Connection listening;
    std::string name() const { return app->name(); }
};

class SimRoom {
public:
    explicit SimRoom(std::uint64_t seed = 7) : sim(seed), services(useLoopbackServices(sim)) {}

    Peer& add(const std::string& name) {
        App& app = sim.addApp(name);
        auto& client = app.service<RoomClient>();
        auto rec = std::make_unique<Recorder>();
        // The listener is registered by reference. Moving the unique_ptr into the Peer below
        // leaves the Recorder at the same address.
        Connection c = client.addListener(*rec);
        client.setNickName(name);
        // Each Peer has its own allocation, so references returned earlier stay valid when the
        // vector grows.
        peers.push_back(std::make_unique<Peer>(Peer{&app, &client, std::move(rec), c}));
        return *peers.back();
    }
    void connect(Peer& p) { p.client->connect(settings); }
    void connectAll() {
        for (auto& p : peers) connect(*p);
        // A failed ASSERT leaves only this helper; the calling test runs on unless it checks for
        // fatal failures.
        ASSERT_TRUE(runUntil([&] {
            for (auto& p : peers)
                if (!p->client->isReady()) return false;
            return true;
        }));
    }
    bool runUntil(const std::function<bool()>& cond, double seconds = 30) { return sim.run(seconds, 0.02, cond); }
    void frames(int n = 5) {
        // The default of 5 steps at 0.02 s advances 0.1 simulated seconds.
        for (int i = 0; i < n; ++i) sim.step(0.02);
    }
    // Every peer in `room`: join-or-create one after another, settled.
    void gather(const std::string& room, int maxPlayers = 10) {
        RoomOptions o;
        o.maxPlayers = maxPlayers;
        for (auto& p : peers) {
            ASSERT_TRUE(p->client->joinOrCreateRoom(room, o));
            // Waiting here lets the next peer find the room already there instead of racing to
            // create it.
            ASSERT_TRUE(runUntil([&] { return p->client->inRoom(); }));
        }
        frames();
    }
    // Gives the master as this one peer sees it, or an empty string when it knows of none.
    std::string masterOn(Peer& p) const {
        const Player* m = p.client->masterClient();
        return m ? m->nickName : "";
    }

    AppSettings settings{"quizbingo-test", "1", "", false};
    // Must stay above services, whose initializer uses it, and above peers, which are then
    // destroyed before it.
    Simulation sim;
    LoopbackServices& services;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace qb::test
