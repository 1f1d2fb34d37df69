// The room's player rows in Arabic: each new row gets its own display copy showing its own name,
// also when the row template was gathered by the right-to-left pass before the rows were made.
#include <gtest/gtest.h>

#include "app/PresentationScene.h"
#include "lobby/LobbyManager.h"
#include "platform/storage/Preferences.h"
#include "platform/text/ArabicShaper.h"
#include "platform/ui/Label.h"
#include "presentation/RtlText.h"
#include "tests/lobby/LobbyPeers.h"

namespace {

TEST(LobbyRows, NewRowsShowTheirOwnNameRightToLeft) {
    lobbytest::Peers peers;
    auto& a = peers.add("A");
    auto& b = peers.add("B");
    a.app->service<qb::Preferences>().setText("SelectedLanguagePrefs", "ar");
    a.app->callInto([&] { qb::BuildPresentation(*a.app); });
    ASSERT_TRUE(peers.connectAll());
    peers.sim.run(8, 0.02);  // the pass has attached and shown the copies
    ASSERT_TRUE(peers.signUp(a, "علي", "ali@example.org", "Division A"));
    ASSERT_TRUE(peers.signUp(b, "Bo", "bo@example.org", "Division B"));
    ASSERT_TRUE(peers.runUntil([&] { return a.client->room() && a.client->room()->players().size() == 2; }));
    peers.frames(10);
    qb::SceneObject* grid = nullptr;
    a.app->callInto([&] { grid = LobbyManager::Instance()->playerNamesGridObj; });
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->children().size(), 2u);
    std::vector<std::string> shown;
    for (auto* row : grid->children()) {
        auto* label = row->child(0)->get<qb::Label>();
        int copies = 0;
        for (auto* c : row->child(0)->children()) {
            if (!rtl::IsCopyName(c->name())) continue;
            ++copies;
            shown.push_back(c->get<qb::Label>()->text());
        }
        EXPECT_EQ(copies, 1);
        EXPECT_FALSE(label->text().empty());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{qb::text::shapeArabic("علي"), "Bo"}));
}

}  // namespace
