/*
 * Takes several Apps in one simulation from the first connection to a started match, filling in
 * the form and pressing start through pointer and key input. RunDemoLobby is a chain of waits:
 * each stage steps the shared simulation until a condition holds or its simulated time is used up,
 * and the first failure ends the run with its reason. Players sign up strictly one after another,
 * because the first one's room is what the later ones are checked against. Selecting the campaign
 * comes before that run, and waiting for the report's reply after the match.
 */
#include "app/DemoLobby.h"

#include <charconv>
#include <chrono>
#include <thread>

#include "app/LobbyScene.h"
#include "content/ServerRequests.h"
#include "lobby/ClientManager.h"
#include "lobby/LobbyManager.h"
#include "lobby/ServerManager.h"
#include "match/Globals.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"

namespace qb {

namespace {

// Aims at the middle between two opposite corners of the target: (100, 200) and (300, 260) give a
// click at (200, 230). A target without a RectTransform is skipped without a word, so the caller
// notices only by what then fails to happen.
void clickAt(App& app, const SceneObject& target) {
    auto* rt = RectTransform::of(target);
    if (!rt) return;
    const auto corners = rt->worldCorners();
    app.service<Input>().click({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
}

// Types the form as a player does: into the name field, Tab to the e-mail and the division, the
// consent box, the submit button; a frame between the steps, as input arrives.
bool typeForm(Simulation& sim, const DemoSignUp& p, double dt) {
    auto parts = FindLobbyScene(*p.app);
    // The e-mail and division fields are not tested here because they are reached by Tab from the
    // name field, not by pointer.
    if (!parts.name || !parts.consentToggle || !parts.submit) return false;
    auto& input = p.app->service<Input>();
    auto frame = [&] { sim.step(dt); };
    clickAt(*p.app, parts.name->object());
    frame();
    input.typeText(p.name);
    input.tapKey(Key::Tab);
    frame();
    input.typeText(p.email);
    input.tapKey(Key::Tab);
    frame();
    input.typeText(p.division);
    frame();
    // A click flips the toggle, so one that is already on must be left alone.
    if (!parts.consentToggle->isOn()) clickAt(*p.app, parts.consentToggle->object());
    sim.run(0.1, dt);  // the submit is enabled at the next fixed steps
    // A submit button that is still disabled ends the attempt before any click. A true result says
    // only that the button was clicked; the caller waits for the room itself.
    if (!parts.submit->isInteractable()) return false;
    clickAt(*p.app, parts.submit->object());
    frame();
    return true;
}

}  // namespace

// Splits at the last colon, so the host may contain colons: "a:b:8080" gives "a:b" and 8080. A
// missing host or port fails, and both outputs are written only after every check has passed, so a
// failure leaves them as they were.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    unsigned value = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [p, ec] = std::from_chars(first, last, value);
    // from_chars stops at the first character it can't use, so "80x" is caught by p not reaching
    // the end. Parsing into an unsigned int rather than 16 bits lets 65536 be seen as too large
    // instead of wrapping to 0.
    if (ec != std::errc() || p != last || value < 1 || value > 65535) return false;
    host = text.substr(0, colon);
    port = static_cast<std::uint16_t>(value);
    return true;
}

// `pace` must be above zero, since the simulated time is divided by it. The hook keeps a reference
// to `sim` and its own copy of the start time, which it moves on after a stall.
void PaceToRealTime(Simulation& sim, double pace) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    sim.addPreStep([&sim, start, pace](double) mutable {
        // The real moment before which this step may not begin: with a pace of 10, simulated
        // second 20 is due 2 real seconds after `start`.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sim.time() / pace));
        const auto now = Clock::now();
        // Behind after a stall (a busy machine, a long download): the clock starts over from
        // here rather than racing to catch up, which would run the next steps' waits out in a
        // fraction of the real time their round trips need.
        if (due < now) start += now - due;
        else std::this_thread::sleep_until(due);
    });
}

void SelectDemoCampaign(App& app, const std::string& campaignName, const std::string& language, int campaignId,
                        const std::string& contentBaseAddress) {
    auto& prefs = app.service<qb::Preferences>();
    prefs.setText("SelectedCampaignPrefs", campaignName);
    prefs.setText("SelectedLanguagePrefs", language);
    prefs.save();
    // The lobby asks for the id through a callable, so the lambda carries its own copy. The lobby
    // and the server must already exist when this runs: one that is missing is passed over, while
    // the preferences are saved either way.
    if (auto* lobby = app.findComponent<LobbyManager>(true)) lobby->campaignID = [campaignId] { return campaignId; };
    if (auto* server = app.findComponent<ServerManager>(true))
        server->sendLinkReport = ServerRequests(contentBaseAddress).sessionResultLink();
}

// Needs at least one player, each with an App: the first is taken as the room's creator and
// master, and is read without a check for an empty list.
DemoLobbyResult RunDemoLobby(Simulation& sim, const std::vector<DemoSignUp>& players, double dt, double stepSeconds) {
    DemoLobbyResult r;
    // Returns a copy of the result so far, so a room name already found is reported along with the
    // error, and `ok` stays false.
    auto fail = [&](std::string why) {
        r.error = std::move(why);
        return r;
    };
    // All players are told to connect before anything is waited for, so their connections proceed
    // during the same simulated steps.
    for (const auto& p : players)
        p.app->callInto([&] {
            if (auto* lobby = LobbyManager::Instance()) lobby->ConnectToMasterServer();
        });
    auto all = [&](const std::function<bool(const DemoSignUp&)>& test) {
        for (const auto& p : players)
            if (!test(p)) return false;
        return true;
    };
    if (!sim.run(stepSeconds, dt, [&] { return all([](const DemoSignUp& p) { return p.app->service<RoomClient>().inLobby(); }); }))
        return fail("the room service did not let every player into its lobby");
    // The sign-up screen follows the splash.
    if (!sim.run(stepSeconds, dt, [&] {
            // The canvas exists from the start but is built hidden, so finding it is not enough;
            // it has to be active.
            return all([](const DemoSignUp& p) {
                auto parts = FindLobbyScene(*p.app);
                return parts.registrationCanvas && parts.registrationCanvas->activeInHierarchy();
            });
        }))
        return fail("the sign-up screen did not show");

    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& p = players[i];
        auto& client = p.app->service<RoomClient>();
        // The room list of the lobby shows the room with everyone so far before the next one joins.
        if (i > 0 && !sim.run(stepSeconds, dt, [&] {
                // The count must match exactly: before the third player (i = 2) signs up, the room
                // has to be listed with 2 players and a "campaign" property. A list that still
                // says 1 keeps the wait going.
                auto* lobby = p.app->findComponent<LobbyManager>(true);
                for (const auto& room : lobby->currentRoomsList)
                    if (room.name == r.roomName && room.playerCount == static_cast<int>(i) &&
                        room.properties.count("campaign"))
                        return true;
                return false;
            }))
            return fail(p.name + " does not see the room " + r.roomName + " in the lobby");
        // The delay steps the whole simulation, so the players already in the room carry on
        // meanwhile.
        if (p.joinDelay > 0) sim.run(p.joinDelay, dt);
        if (!typeForm(sim, p, dt)) return fail("the sign-up form of " + p.name + " could not be sent");
        if (!sim.run(stepSeconds, dt, [&] { return client.inRoom(); }))
            return fail(p.name + " did not get into a room");
        if (i == 0) r.roomName = client.room()->name();
        else if (client.room()->name() != r.roomName)
            return fail(p.name + " went into " + client.room()->name() + " instead of " + r.roomName);
    }
    // The countdown, its question and the start button are looked for in the first player's App
    // only, which is why that player has to be the master client.
    App& master = *players.front().app;
    r.masterName = players.front().name;
    auto& masterClient = master.service<RoomClient>();
    if (!masterClient.isMasterClient()) return fail("the room's creator is not its master client");

    // The master's countdown runs out; it is asked, and starts.
    auto* cm = master.findComponent<ClientManager>(true);
    // Covers the whole countdown plus one step's allowance: a wait of 60 with 20 `stepSeconds`
    // gives 80. The 90 merely fills in when there is no ClientManager, and the next line then
    // fails before running anything.
    const double limit = (cm ? cm->playersWaitTimeInRoom : 90) + stepSeconds;
    if (!cm || !sim.run(limit, dt, [&] { return cm->askStartGameGO && cm->askStartGameGO->activeInHierarchy(); }))
        return fail("the master's countdown did not end with its question");
    r.countdownEndedAt = sim.time();
    auto parts = FindLobbyScene(master);
    if (!parts.startNowButton) return fail("the master's question has no start button");
    sim.run(0.5, dt);
    clickAt(master, parts.startNowButton->object());
    // The click happens in the master's App alone, so the start counts as done only when each
    // player's own Globals shows it.
    if (!sim.run(stepSeconds, dt, [&] {
            return all([](const DemoSignUp& p) {
                auto* g = p.app->findComponent<Globals>(true);
                return g && g->isGameStarted;
            });
        }))
        return fail("the master's start did not reach every player");
    r.ok = true;
    return r;
}

// Recognises the reply by text in the master's captured log. An "error: " line ends the wait just
// as a status line does, so true does not mean that the report was stored.
bool WaitForReportReply(Simulation& sim, App& master, double dt, double seconds) {
    auto& log = master.captureLog();
    return sim.run(seconds, dt, [&] { return log.contains("1Status: ") || log.contains("error: "); });
}

}  // namespace qb
