#pragma once
// The simulated players of `quizbingo play --bots N`: each its own App in the play session's
// simulation, on the embedded services, played by the demo's driver. They fetch the content as
// every player does, wait until the person at the window is in a room, then type the sign-up
// form one after another and join that room, so the person is the room's master and starts
// the match; in the match each bot taps and answers through its own screen.
//
// Errors: a bot whose content or form fails is logged on its App and stays out of the room.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb {

class App;
class Settings;
class Simulation;

// Follows an App's launch check: what the restart a finished download offers does (the stored
// content is read again, which opens the sign-up), then the match's questions and pictures from
// the store. step() after every frame; done() once set (or failed, logged).
class StoredContentFollower {
public:
    explicit StoredContentFollower(std::string contentBase) : base_(std::move(contentBase)) {}
    void step(App& app);
    bool done() const { return done_; }
    bool ok() const { return ok_; }

private:
    std::string base_;
    bool reloaded_ = false, done_ = false, ok_ = false;
    double reloadedAt_ = 0;
};

class PlayBots {
public:
    PlayBots(Simulation& sim, App& person, const Settings& settings, std::string contentBase, int count, std::uint64_t seed);
    ~PlayBots();
    PlayBots(const PlayBots&) = delete;
    PlayBots& operator=(const PlayBots&) = delete;

    // After every step of the simulation.
    void step();
    std::size_t joined() const;  // bots in the person's room

private:
    struct Bot;
    Simulation& sim_;
    App& person_;
    std::vector<std::unique_ptr<Bot>> bots_;
};

}  // namespace qb
