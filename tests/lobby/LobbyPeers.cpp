/*
 * Builds each test player as its own app in the shared simulation, with log capture, preferences
 * and the whole game scene, then drives it through the parts a player would touch. The usual order
 * is add, connectAll, then signUp, which is fill followed by submit. Waiting advances the shared
 * simulation, so all peers move on together.
 */
#include "tests/lobby/LobbyPeers.h"

#include "app/MainScene.h"
#include "content/GDRPScreenCtrl.h"
#include "lobby/LobbyManager.h"
#include "platform/net/Reachability.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"

namespace lobbytest {

// sim is declared before services in the class and so is built first, which the loopback services
// need.
Peers::Peers(std::uint64_t seed) : sim(seed), services(qb::useLoopbackServices(sim)) {}

Peer& Peers::add(const std::string& name, const PeerOptions& o) {
    auto p = std::make_unique<Peer>();
    qb::AppOptions ao;
    ao.consoleLogLevel = "off";
    p->app = &sim.addApp(name, ao);
    p->log = &p->app->captureLog();
    p->app->service<qb::Reachability>().setMode(o.reachable ? qb::ReachabilityMode::Always : qb::ReachabilityMode::Never);
    // Stored before the scene is loaded, so its components find the campaign and language from
    // their first frame.
    auto& prefs = p->app->service<qb::Preferences>();
    prefs.setText("SelectedCampaignPrefs", o.campaign);
    prefs.setText("SelectedLanguagePrefs", "en");
    qb::LobbySceneOptions lo;
    lo.playersWaitTimeInRoom = o.waitSeconds;
    lo.maxAllowedPlayers = o.maxPlayers;
    lo.gameNameForRoom = "G";
    lo.looks = false;
    lo.appSettings.appId = "quizbingo-test";
    qb::MatchSceneOptions mo;
    mo.looks = false;
    const int id = o.campaignId;
    // The options are captured by value because the builder is kept by the app and can run after
    // this call has returned.
    p->app->addScene("Main", [lo, mo, id](qb::App& a) {
        qb::BuildGameScene(a, lo, mo);
        if (auto* lobby = a.findComponent<LobbyManager>(true)) lobby->campaignID = [id] { return id; };
    });
    p->app->loadScene(0);
    p->client = &p->app->service<qb::RoomClient>();
    p->lobby = qb::FindLobbyScene(*p->app);
    p->match = qb::FindMatchScene(*p->app);
    // Peers are held by pointer, so the references handed out stay valid when the vector grows.
    peers.push_back(std::move(p));
    return *peers.back();
}

bool Peers::connectAll() {
    frames(1);
    for (auto& p : peers) {
        qb::App::Scope scope(*p->app);
        p->lobby.lobby->ConnectToMasterServer();
    }
    return runUntil([&] {
        for (auto& p : peers)
            if (!p->client->inLobby() || !p->client->isReady()) return false;
        return true;
    });
}

void Peers::fill(Peer& p, const std::string& name, const std::string& email, const std::string& division) {
    qb::App::Scope scope(*p.app);
    p.lobby.name->setText(name);
    p.lobby.email->setText(email);
    p.lobby.division->setText(division);
    // Touched only when off, so filling the form twice leaves the consent given.
    if (!p.lobby.consentToggle->isOn()) p.lobby.consentToggle->setIsOn(true);
}

bool Peers::submit(Peer& p) {
    // The form shows once the splash is gone; its enabling runs every fixed step.
    runUntil([&] { return p.lobby.registrationCanvas->activeInHierarchy(); });
    frames(2);
    if (!p.lobby.submit->isInteractable()) return false;
    qb::App::Scope scope(*p.app);
    p.app->callInto([&] { p.lobby.submit->press(); });
    return true;
}

bool Peers::signUp(Peer& p, const std::string& name, const std::string& email, const std::string& division) {
    fill(p, name, email, division);
    return submit(p);
}

}  // namespace lobbytest
