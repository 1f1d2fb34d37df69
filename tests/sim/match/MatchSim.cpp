/*
 * Sets up several peers of one match in a single simulation and starts them together. Peers are
 * added first, then gathered into a room where their scenes are built inactive, and then started,
 * in that order. Options may still be changed between adding and gathering, since the scenes read
 * them only when built. A watcher on each peer's bus records events for the tests.
 */
#include "MatchSim.h"

#include <gtest/gtest.h>

#include "platform/runtime/SceneObject.h"

namespace matchsim {

// Without a game instance the round and number are noted as 0; a payload of another type gives
// category -1.
void Watcher::onStart() {
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) {
        auto* game = GameMngr::Instance();
        auto selector = m->data().as<QuestionRecvFormat>();
        events.push_back({app().time(), m->msgID(), game ? game->curNumOfNewRanNumGenerations : 0,
                          game && game->isRanGeneratedNumExistsInTicketCache, game ? game->curRanNumber : 0,
                          selector ? selector->categoryCode : -1});
    });
}

RoomMatchNetwork* Peer::network() const {
    // The instance lookup depends on the current app, so this peer's app is made current first.
    qb::App::Scope scope(*app);
    auto* game = GameMngr::Instance();
    return game ? game->RoomNetwork() : nullptr;
}

MatchSim::MatchSim(std::uint64_t seed) : sim(seed), services(qb::useLoopbackServices(sim)) {}

Peer& MatchSim::add(const std::string& name, matchtest::SceneOptions base) {
    auto p = std::make_unique<Peer>();
    p->name = name;
    p->app = &sim.addApp(name, qb::AppOptions{.consoleLogLevel = "off"});
    p->client = &p->app->service<qb::RoomClient>();
    p->options = base;
    p->options.startInactive = true;
    p->options.userName = name;
    p->options.email = name + "@example.org";
    p->app->captureLog();
    peers.push_back(std::move(p));
    return *peers.back();
}

// A failed ASSERT returns from this method only; the calling test runs on.
void MatchSim::gather(const std::string& room) {
    for (auto& p : peers) p->client->connect(settings);
    ASSERT_TRUE(sim.run(30, 0.02, [&] {
        for (auto& p : peers)
            if (!p->client->isReady()) return false;
        return true;
    }));
    qb::RoomOptions options;
    options.maxPlayers = 100;
    for (auto& p : peers) {
        // The user id is read after the client is ready, and the name is set before joining.
        p->client->setNickName(p->name + "_" + p->client->userId());
        ASSERT_TRUE(p->client->joinOrCreateRoom(room, options));
        // Each peer is inside before the next one joins, which fixes the join order and the
        // master.
        ASSERT_TRUE(sim.run(30, 0.02, [&] { return p->client->inRoom(); }));
    }
    // Everyone sees everyone.
    ASSERT_TRUE(sim.run(30, 0.02, [&] {
        for (auto& p : peers)
            if (!p->client->room() || p->client->room()->playerCount() != static_cast<int>(peers.size())) return false;
        return true;
    }));
    for (auto& p : peers) {
        Peer* peer = p.get();
        peer->options.nickName = peer->client->nickName();
        matchtest::AddMatchScene(*peer->app, peer->options, [peer](const matchtest::MatchScene& s) {
            // Counts again when the scene is rebuilt after a leave.
            ++peer->builds;
            // Beside the match loop, after it: they start with it and hear the bus after it.
            auto& a = *peer->app;
            auto* managers = s.game->object().parent();
            peer->player = &a.createObject("ScriptedPlayer", managers).add<matchtest::ScriptedPlayer>();
            peer->watcher = &a.createObject("Watcher", managers).add<Watcher>();
        });
    }
    sim.step(0.02);  // the scenes start
}

void MatchSim::start() {
    for (auto& p : peers) matchtest::Load(*p->app);
}

}  // namespace matchsim
