#pragma once
// A component that plays clips of given lengths, chosen by boolean parameters, and raises events
// at given times of a clip (the end of a clip among them).
//
// - Clips are tried in the order added: the first whose parameter is true plays; a clip with no
//   parameter is the default, played when no other is chosen. With none chosen nothing plays.
// - A clip begins at the game time the choice changes (setBool, or enable) and advances on the
//   game clock; the animator looks at its clip every frame and fires, in time order, each event
//   whose time has been reached: an event at time t fires once, in the first frame at or after
//   t into the clip. A looping clip starts again at its length and fires its events again; a
//   clip that does not loop stays at its end until the choice changes, and clipEnded is raised
//   once when it reaches its end.
// - Enabling the animator starts its chosen clip from 0; a disabled animator fires nothing.
//   Parameters keep their values through a disable.
// - An event may disable the animator or change its parameters: the events still due of the
//   clip it was playing are then dropped.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"

namespace qb {

struct AnimationEvent {
    double time = 0;  // seconds into the clip
    std::function<void()> fn;
};

struct AnimatorClip {
    std::string name;
    double length = 0;  // seconds
    bool loop = false;
    std::string whenTrue;  // the boolean parameter that chooses it; empty: the default clip
    std::vector<AnimationEvent> events;
    // Poses the animated objects at a time of the clip (optional); called every frame it plays.
    std::function<void(double time)> sample;

    AnimatorClip& onEnd(std::function<void()> fn) {
        events.push_back({length, std::move(fn)});
        return *this;
    }
};

class Animator : public Component {
public:
    void addClip(AnimatorClip clip);

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;

    const AnimatorClip* currentClip() const;
    std::string currentClipName() const;
    double clipTime() const;  // seconds into the current clip (within its round when looping)

    // Raised with the clip's name when a clip that does not loop reaches its end.
    EventList<const std::string&>& clipEnded() { return clipEnded_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

private:
    int choose() const;
    void rechoose(bool restart);
    void advance();

    std::vector<AnimatorClip> clips_;
    std::map<std::string, bool, std::less<>> bools_;
    int current_ = -1;
    std::int64_t startNs_ = 0;
    std::int64_t round_ = 0;     // rounds of a looping clip already gone through
    std::size_t nextEvent_ = 0;  // in the clip's events, by time
    bool ended_ = false;
    std::uint64_t generation_ = 0;  // bumped at every change of clip or enable state
    EventList<const std::string&> clipEnded_;
};

}  // namespace qb
