// What outlives a scene load: the App's content hooks, which the kept content managers call
// into the lobby. After a reload they reach the rebuilt lobby; in a scene without a lobby they
// find the old one gone, log it and do nothing.
#include <gmock/gmock.h>

#include "content/ContentLinks.h"
#include "lobby/LobbyManager.h"
#include "platform/runtime/SceneObject.h"
#include "tests/lobby/LobbyPeers.h"

namespace {

TEST(ContentHooksAcrossLoads, FollowTheRebuiltLobbyAndFindAnUnloadedOneGone) {
    lobbytest::Peers peers(7);
    auto& p = peers.add("Ana");
    p.app->addScene("Bare", [](qb::App&) {});
    auto& links = p.app->service<ContentLinks>();
    auto panelShown = [&] { return qb::FindLobbyScene(*p.app).lobby->noInternetPanel->activeSelf(); };
    peers.frames(1);

    for (int load = 0; load < 2; ++load) {
        ASSERT_FALSE(panelShown()) << "load " << load;
        links.showInternetConnectionCanvas(true);
        EXPECT_TRUE(panelShown()) << "load " << load;
        p.app->reloadScene();
        peers.frames(1);
    }

    p.app->loadScene("Bare");
    peers.frames(1);
    ASSERT_EQ(qb::FindLobbyScene(*p.app).lobby, nullptr);
    p.log->clear();
    links.showInternetConnectionCanvas(true);
    links.connectToMasterServer();
    peers.frames(1);
    EXPECT_EQ(p.log->count("the lobby is gone"), 2u);
}

}  // namespace
