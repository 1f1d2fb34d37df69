/*
 * Plays one chat and voice exchange among the players and prints what reached each of them. A
 * first pass sets up voice before anyone writes, a second sends the text lines, and only then is
 * the simulation stepped, so text and speech travel in the same stretch of simulated time. The
 * report is made after the front player's microphone is muted, from each chat panel's text and the
 * sinks kept since the first pass.
 */
#include "app/DemoChat.h"

#include <filesystem>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>

#include "lobby/ChatManager.h"
#include "lobby/VoiceSessionManager.h"
#include "platform/runtime/App.h"
#include "platform/sim/Simulation.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"

namespace qb {

// A missing manager is no error: that player is skipped in the pass that needs it. An empty player
// list returns without stepping or printing.
void RunDemoChat(Simulation& sim, const std::vector<App*>& players, double dt, double seconds, std::ostream& out) {
    if (players.empty()) return;
    std::map<App*, std::shared_ptr<voice::CountingSink>> sinks;
    std::map<std::string, std::string> accountNames;
    const auto speech = std::filesystem::path(QB_SOURCE_DIR) / "samples" / "voice" / "hello.wav";
    for (App* app : players) {
        App::Scope scope(*app);
        auto* voice = VoiceSessionManager::Instance();
        if (!voice || !voice->client()) continue;
        auto sink = std::make_shared<voice::CountingSink>();
        voice->client()->setPlaybackSink(sink);
        // Kept here as well, so the counts can be read after the run; a player without an entry is
        // reported as having heard nothing.
        sinks[app] = sink;
        // The controls mute both devices at login: open them as a player would tap them.
        if (auto* out = voice->AudioOutputDevices()) out->Muted = false;
        accountNames[voice->AccountId().name] = voice->AccountId().displayName;
        if (app == players.front()) {
            voice->client()->setCaptureSource(std::make_shared<voice::FileSource>(speech.string(), false));
            if (auto* in = voice->AudioInputDevices()) in->Muted = false;
        }
    }
    for (App* app : players) {
        App::Scope scope(*app);
        auto* chat = ChatManager::Instance();
        if (!chat || !chat->msgInput) continue;
        chat->msgInput->setText("hello from " + app->name());
        chat->SendMessage();
    }
    // Measured from the current simulated time, so the exchange gets its full `seconds` however
    // late it starts.
    const double start = sim.time();
    while (sim.time() - start < seconds) sim.step(dt);
    // The talk is over: the microphone closes again, as the player would tap it.
    {
        App::Scope scope(*players.front());
        if (auto* voice = VoiceSessionManager::Instance(); voice && voice->AudioInputDevices()) voice->AudioInputDevices()->Muted = true;
    }

    out << "\nchat and voice (" << seconds << " s in the room):\n";
    for (App* app : players) {
        App::Scope scope(*app);
        auto* chat = ChatManager::Instance();
        std::string lines = chat && chat->allMsgTxtArea ? chat->allMsgTxtArea->text() : std::string();
        std::istringstream in(lines);
        std::string line;
        out << "  " << app->name() << " read:";
        int n = 0;
        // Keeps lines that contain ": " and drops status changes. n picks the separator, so two
        // kept lines print as " a: x | b: y".
        while (std::getline(in, line))
            if (line.find(": ") != std::string::npos && line.find("Status change") == std::string::npos) {
                out << (n++ ? " | " : " ") << line;
            }
        if (n == 0) out << " nothing";
        out << "\n";
        auto it = sinks.find(app);
        out << "  " << app->name() << " heard:";
        if (it == sinks.end() || it->second->streams().empty()) {
            out << " nothing\n";
            continue;
        }
        // Streams are keyed by account; one without a recorded display name is printed under its
        // key.
        for (const auto& [account, stream] : it->second->streams()) {
            auto name = accountNames.count(account) ? accountNames[account] : account;
            out << " " << name << " for " << std::fixed << std::setprecision(2) << stream.frames * voice::kFrameSeconds << " s ("
                << stream.loudFrames << " of " << stream.frames << " frames with sound)";
            out.unsetf(std::ios::floatfield);
        }
        out << "\n";
    }
}

}  // namespace qb
