/*
 * Builds and drives one windowed play session. start() creates the simulation, the player's App, a
 * content server when no address is given, the window, the scene and any bots, in that order,
 * since later parts take references to earlier ones. run() paces frame() on the real clock, and
 * each frame passes window events, then steps the simulation, then lets the content follower and
 * the bots react to the new state. frame(), run(), app() and window() need a start() that returned
 * true, because they use its pointers unchecked.
 */
#include "app/PlaySession.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "app/DemoContent.h"
#include "app/DemoLobby.h"
#include "app/MainScene.h"
#include "app/MatchScene.h"
#include "app/PlayBots.h"
#include "lobby/LobbyManager.h"
#include "lobby/VoiceSessionManager.h"
#include "app/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/realtime/wire/ServiceLinks.h"
#include "platform/render/Window.h"
#include "platform/runtime/App.h"
#include "platform/sim/Simulation.h"
#include "platform/voice/VoiceAudio.h"
#include "services/content/ContentServer.h"
#include "services/realtime/LoopbackServices.h"

namespace qb {

// Height is chosen first and width follows from it; a narrow display then reverses the roles. A
// 1920 x 1080 display gives 972 high and 546 wide. At 600 x 1080, 546 exceeds the limit of 540, so
// the window becomes 540 x 960. A displayWidth of 0 skips the width limit.
void FitPortrait(int displayWidth, int displayHeight, int& width, int& height) {
    // The phone's screen is 1080 x 1920; a window of its shape a little shorter than the display.
    height = std::min(1920, std::max(160, displayHeight * 9 / 10));
    width = height * 9 / 16;
    if (displayWidth > 0 && width > displayWidth * 9 / 10) {
        width = std::max(90, displayWidth * 9 / 10);
        height = width * 16 / 9;
    }
}

// Only a reference to settings is kept, so they must outlive the session.
PlaySession::PlaySession(PlayOptions options, const Settings& settings) : o_(std::move(options)), settings_(settings) {}

// The bots refer to both the simulation and the player's App, so they go first, and the simulation
// goes last. Each step also copes with a start() that stopped halfway, when some of these are
// still null.
PlaySession::~PlaySession() {
    if (app_ && !app_->quitRequested()) app_->quit();
    bots_.reset();
    window_.reset();  // before its App
    sim_.reset();
}

App& PlaySession::app() { return *app_; }
// False until start() has created the follower, and also false when the download finished but
// failed.
bool PlaySession::contentReady() const { return content_ && content_->done() && content_->ok(); }
Window& PlaySession::window() { return *window_; }

bool PlaySession::start(std::string* error) {
    std::string host;
    std::uint16_t port = 0;
    if (o_.bots > 0 && !o_.server.empty()) {
        *error = "simulated players play on the embedded services only (no --server with --bots)";
        return false;
    }
    if (!o_.server.empty() && !ParseHostPort(o_.server, host, port)) {
        *error = "the server address \"" + o_.server + "\" is not host:port";
        return false;
    }
    // A seed of 0 means a random one here, and leaves the App's own seed option unset below.
    sim_ = std::make_unique<Simulation>(o_.seed ? o_.seed : std::random_device{}());
    // The window's App is the first: its frames stay on this thread.
    sim_->setCores(o_.cores ? o_.cores : Simulation::coresFromEnvironment());
    if (o_.server.empty()) useLoopbackServices(*sim_);

    AppOptions ao;
    ao.name = "player";
    ao.consoleLogLevel = settings_.get("logLevel", "warn");
    if (!o_.dataDir.empty()) ao.persistentPath = o_.dataDir;
    if (o_.seed) ao.seed = o_.seed;
    app_ = &sim_->addApp("player", ao);
    if (!o_.server.empty()) {
        auto& links = app_->service<wire::ServiceLinks>();
        links.host = host;
        links.port = port;
    }

    std::string& base = base_;
    base = o_.content;
    if (base.empty()) {
        ContentServerOptions co;
        co.root = std::filesystem::path(QB_SOURCE_DIR) / "samples" / "content";
        co.reportsDir = std::filesystem::path(app_->persistentPath()) / "reports";
        contentServer_ = std::make_unique<ContentServer>(co);
        if (!contentServer_->start()) {
            *error = "the content server could not start on " + co.root.string();
            return false;
        }
        base = contentServer_->url();
        app_->service<Reachability>().setMode(ReachabilityMode::Always);  // it is on loopback
    }

    int w = o_.width, h = o_.height;
    // Both sides are needed: 800 x 0 counts as no size, and the 800 is replaced too.
    if (w <= 0 || h <= 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            SDL_DisplayMode mode;
            if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
                FitPortrait(mode.w, mode.h, w, h);
                if (mode.refresh_rate > 0) refresh_ = mode.refresh_rate;
            } else {
                // With no display mode to read, a height of 1080 is assumed, which gives 546 x
                // 972.
                FitPortrait(0, 1080, w, h);
            }
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            FitPortrait(0, 1080, w, h);
        }
    }
    window_ = std::make_unique<Window>(*app_, "quizbingo", w, h, true);
    if (!window_->ok()) {
        *error = "no window: " + window_->error();
        return false;
    }
    PrepareContent(*app_, base);
    registerScenes(*app_, settings_);
    app_->loadScene(0);
    // The voice devices are attached before the connection to the master server starts. A device
    // is handed over only if it reports ok.
    app_->callInto([] {
        // The person talks through this machine's microphone and hears the room through its
        // speaker; without such a device the voice chat stays silent on that side.
        if (auto* voice = VoiceSessionManager::Instance()) {
            auto mic = std::make_shared<voice::SdlCaptureDevice>();
            if (mic->ok()) voice->captureSource = std::move(mic);
            auto speaker = std::make_shared<voice::SdlPlaybackDevice>();
            if (speaker->ok()) voice->playbackSink = std::move(speaker);
        }
        if (auto* lobby = LobbyManager::Instance()) lobby->ConnectToMasterServer();
    });
    content_ = std::make_unique<StoredContentFollower>(base);
    // The bots get the same content address as the player, and a seed drawn from the simulation.
    if (o_.bots > 0) bots_ = std::make_unique<PlayBots>(*sim_, *app_, settings_, base, o_.bots, sim_->nextSeed());
    return true;
}

// A closed window ends the session before another step is made, while a quit asked for by the game
// is noticed after its frame is complete.
bool PlaySession::frame(double dt) {
    if (!window_->pumpEvents()) return false;
    sim_->step(dt);
    content_->step(*app_);
    if (bots_) bots_->step();
    return !app_->quitRequested();
}

// `last` measures how long each step is, `next` sets when the following one is due. The limit is
// checked against the App's time, so after a stall the run can last longer than `seconds` on the
// wall clock.
void PlaySession::run(double seconds, const std::function<bool()>& stop) {
    using clock = std::chrono::steady_clock;
    // At 60 frames per second this is 16,666,666 ns; the lower bound of 1 prevents a division by
    // zero.
    const auto period = std::chrono::nanoseconds(1'000'000'000 / std::max(1, refresh_));
    auto last = clock::now();
    auto next = last;
    while (seconds <= 0 || app_->time() < seconds) {
        if (stop && stop()) break;
        auto now = clock::now();
        // A long stall (a dragged window, a debugger) counts as a quarter second at most.
        double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
        last = now;
        if (!frame(dt)) break;
        next += period;
        // A late frame moves the schedule to now. Otherwise a 50 ms frame at 60 Hz would leave a
        // backlog, and several frames would follow without any sleep.
        if (next < clock::now()) next = clock::now();
        std::this_thread::sleep_until(next);
    }
}

}  // namespace qb
