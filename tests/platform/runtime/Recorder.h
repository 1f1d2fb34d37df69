/*
 * Turns the life of a component into lines such as "a.wake", whose order tests can compare. The
 * journal must outlive the App, since disable and destroy lines are still written while the App is
 * torn down.
 */
#pragma once
// A component that writes every notice it gets into a shared journal.
#include <string>
#include <vector>

#include "platform/runtime/App.h"

namespace qb::test {

using Journal = std::vector<std::string>;

class Recorder : public Component {
public:
    Recorder(Journal& j, std::string id) : j_(j), id_(std::move(id)) {}
    // Adding to an active object wakes at once, so a callback set afterwards misses the wake.
    std::function<void(Recorder&)> whenWoken;
    std::function<void(Recorder&)> whenFrame;

protected:
    void onWake() override {
        j_.push_back(id_ + ".wake");
        if (whenWoken) whenWoken(*this);
    }
    void onEnable() override { j_.push_back(id_ + ".enable"); }
    void onDisable() override { j_.push_back(id_ + ".disable"); }
    void onStart() override { j_.push_back(id_ + ".start"); }
    void onFrame() override {
        j_.push_back(id_ + ".frame");
        // Runs after the line is written, so whatever the callback causes is journalled behind it.
        if (whenFrame) whenFrame(*this);
    }
    void onFixedStep() override { j_.push_back(id_ + ".fixed"); }
    void onDestroy() override { j_.push_back(id_ + ".destroy"); }
    void onQuit() override { j_.push_back(id_ + ".quit"); }
    void onFocus(bool f) override { j_.push_back(id_ + (f ? ".focus" : ".blur")); }
    void onPause(bool p) override { j_.push_back(id_ + (p ? ".pause" : ".resume")); }

private:
    Journal& j_;
    std::string id_;
};

inline Journal take(Journal& j) {
    Journal out;
    out.swap(j);
    return out;
}

}  // namespace qb::test
