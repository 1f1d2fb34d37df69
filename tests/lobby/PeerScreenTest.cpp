// The host-and-join screen: join buttons from status lines, and host and join over ENet on
// 127.0.0.1.
#include <gtest/gtest.h>

#include "lobby/NetworkingUI.h"
#include "lobby/VoiceMatchNetworkManager.h"
#include "lobby/VoiceSessionManager.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"

namespace {

using namespace qb;

// The line is cut at its colons and the second piece is taken, so "a:b:c" gives "b". A line with
// no colon, or with nothing after it, gives an empty address. The tag plays no part here: a closed
// line is cut the same way.
TEST(PeerScreen, TheAddressIsTheSecondFieldOfTheLine) {
    struct Case {
        const char* query;
        const char* ip;
    } cases[] = {{"<Open>Ann:10.0.0.5", "10.0.0.5"}, {"", ""}, {"<Open>Ann", ""}, {"a:b:c", "b"}, {"<Closed>Bo:", ""}};
    for (const auto& c : cases) EXPECT_EQ(NetworkingUI::ParseIpFromQuery(c.query), c.ip) << c.query;
}

// Plain pointers into one app's scene; the app owns the objects.
struct Screen {
    App* app;
    VoiceSessionManager* voice;
    VoiceMatchNetworkManager* peer;
    NetworkingUI* ui;
};

class PeerRoom : public ::testing::Test {
protected:
    PeerRoom() : sim(3) {}
    Screen& add(const std::string& name) {
        App& app = sim.addApp(name);
        App::Scope scope(app);
        auto* voice = &app.createObject("VoiceSessionManager").add<VoiceSessionManager>();
        auto& peerObj = app.createObject("NetworkManager");
        // Kept inactive until the port and the probe are set, so the component does not come up
        // with its defaults. The same is done for the screen object below.
        peerObj.setActive(false);
        auto* peer = &peerObj.add<VoiceMatchNetworkManager>();
        // Port 0 lets the system pick a free one, so tests do not clash; boundPort() tells which
        // it was.
        peer->port = 0;
        // A fixed answer in place of the machine's real address, so the host's address can be
        // compared exactly.
        peer->localAddressProbe = [] { return std::string("10.0.0.7"); };
        peerObj.setActive(true);
        auto& canvas = createCanvas(app, "NetworkingCanvas");
        auto& content = createElement(app, "Content", canvas.object()).object();
        auto& tmpl = createElement(app, "JoinTemplate", canvas.object()).object();
        tmpl.add<Button>();
        createElement(app, "Text", tmpl).object().add<Label>();
        // The template is only a pattern for the join rows and must not show as one.
        tmpl.setActive(false);
        auto& uiObj = app.createObject("NetworkingUI");
        uiObj.setActive(false);
        auto* ui = &uiObj.add<NetworkingUI>();
        ui->LobbyPlayerTemplate = &tmpl;
        ui->NetworkingContentObj = &content;
        uiObj.setActive(true);
        screens.push_back(std::make_unique<Screen>(Screen{&app, voice, peer, ui}));
        return *screens.back();
    }
    // Raises the voice manager's event directly, so a status line reaches the screen without a
    // voice channel.
    void line(Screen& s, const std::string& sender, const std::string& text) {
        App::Scope scope(*s.app);
        voice::TextLine l;
        l.senderDisplayName = sender;
        l.text = text;
        s.voice->OnTextMessageLogReceivedEvent.raise(sender, l);
    }
    // One "address=caption" text per button, in the order of the map's keys, not in the order of
    // arrival.
    std::vector<std::string> buttons(Screen& s) {
        std::vector<std::string> out;
        for (auto& [ip, b] : s.ui->lobbyPlayers) out.push_back(ip + "=" + b->object().getInChildren<Label>(true)->text());
        return out;
    }

    Simulation sim;
    std::vector<std::unique_ptr<Screen>> screens;
};

TEST_F(PeerRoom, OpenAndClosedLinesAddAndRemoveOneJoinButtonPerAddress) {
    Screen& s = add("Cy");
    line(s, "Ann", "<Open>Ann:10.0.0.5");
    line(s, "Ann", "<Open>Ann:10.0.0.5");
    line(s, "Bo", "<Open>Bo");
    line(s, "Dee", "hello:10.0.0.9");
    // Bo's line has no address, so his button is kept under the empty key and sorts first. Dee's
    // line has an address but no tag and adds nothing.
    EXPECT_EQ(buttons(s), (std::vector<std::string>{"=Bo's Game", "10.0.0.5=Ann's Game"}));
    EXPECT_EQ(s.ui->NetworkingContentObj->children().size(), 2u) << "a repeated announcement made a second row";
    line(s, "Ann", "<Closed>Ann:10.0.0.5");
    line(s, "Bo", "<Closed>Bo");
    // Nobody announced this address; closing it must be harmless.
    line(s, "Eve", "<Closed>Eve:10.9.9.9");
    EXPECT_TRUE(buttons(s).empty());
}

TEST_F(PeerRoom, AJoinButtonConnectsToTheHostAndTheHostingAddressFollowsTheRole) {
    Screen& ann = add("Ann");
    Screen& bo = add("Bo");
    {
        App::Scope scope(*ann.app);
        ann.ui->HostMatch();
    }
    ASSERT_TRUE(ann.peer->isServerActive());
    EXPECT_EQ(ann.peer->HostingIp(), "10.0.0.7") << "a host gives its local address";
    line(bo, "Ann", "<Open>Ann:127.0.0.1");
    ASSERT_EQ(bo.ui->lobbyPlayers.size(), 1u);
    // Has to come before the press, which starts the connection: Ann's port was picked by the
    // system and the status line does not carry it.
    bo.peer->port = ann.peer->boundPort();
    {
        App::Scope scope(*bo.app);
        bo.ui->lobbyPlayers.at("127.0.0.1")->press();
    }
    EXPECT_EQ(bo.peer->networkAddress, "127.0.0.1");
    EXPECT_TRUE(bo.peer->isClientActive());
    EXPECT_EQ(bo.peer->HostingIp(), "127.0.0.1") << "a client gives its server's address";
    // Ann's count of 2 is her own player and Bo.
    ASSERT_TRUE(sim.run(5, 0.02, [&] { return bo.peer->isClientConnected() && ann.peer->connectedPeers() == 2; }));
    App::Scope scope(*bo.app);
    bo.peer->StopClient();
    EXPECT_FALSE(bo.peer->isClientActive());
    // Stopping the client keeps the manager as the app's singleton; only the destroy call below
    // clears it.
    EXPECT_EQ(PeerNetworkManager::singleton(*bo.app), bo.peer);
    VoiceMatchNetworkManager::DestroyPeerNetworkInstance(*bo.app);
    EXPECT_EQ(PeerNetworkManager::singleton(*bo.app), nullptr);
}

}  // namespace
