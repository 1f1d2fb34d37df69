#pragma once
// `quizbingo play`: the game's scene for one person, in a window, on the real clock. By default
// everything runs in this process: the content server on samples/content (a free loopback
// port) and the room and chat services on the loopback transport; `server` (host:port) and
// `content` (a base address) point the client at programs on other machines instead.
//
// Errors: start() returns false with a message (no window, a service that cannot start, a bad
// address); after that, frames never fail, a closed window only ends the session.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qb {

class App;
class ContentServer;
class PlayBots;
class StoredContentFollower;
class Settings;
class Simulation;
class Window;

struct PlayOptions {
    std::string server;      // "host:port" of quizbingo-server; empty: the embedded services
    std::string content;     // the content server's base address; empty: the embedded one
    std::string dataDir;     // the player's persistent folder; empty: a fresh one
    int width = 0;           // window size in pixels; 0: portrait, fitted to the display
    int height = 0;
    std::uint64_t seed = 0;  // 0: unseeded
    int bots = 0;            // simulated players (embedded services only)
    unsigned cores = 0;      // threads for the Apps' frames; 0: QB_SIM_CORES, else every core
};

class PlaySession {
public:
    PlaySession(PlayOptions options, const Settings& settings);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    bool start(std::string* error);
    // Handles the window's events and steps dt seconds; false once the window closed or the
    // game asked to quit.
    bool frame(double dt);
    // Frames on the real clock at the display's refresh until the window closes, `seconds`
    // have passed (0: no limit) or stop() returns true.
    void run(double seconds, const std::function<bool()>& stop);

    App& app();
    Window& window();
    // The display's refresh in frames per second (60 when the display does not say).
    int refreshRate() const { return refresh_; }

    PlayBots* bots() { return bots_.get(); }
    // The launch check's download is stored and the match's content is set from it.
    bool contentReady() const;

private:

    PlayOptions o_;
    const Settings& settings_;
    std::unique_ptr<Simulation> sim_;
    std::unique_ptr<ContentServer> contentServer_;
    std::unique_ptr<Window> window_;
    App* app_ = nullptr;
    std::string base_;
    int refresh_ = 60;
    std::unique_ptr<StoredContentFollower> content_;
    std::unique_ptr<PlayBots> bots_;
};

// The size of a portrait window of the phone's 9:16 shape that fits a display of w x h with a
// margin; the phone's own size when the display is larger.
void FitPortrait(int displayWidth, int displayHeight, int& width, int& height);

}  // namespace qb
