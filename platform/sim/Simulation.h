#pragma once
// A Simulation steps several Apps on one simulated clock, each with its own temporary persistent
// folder (and so its own preferences), seeded from one seed. Services shared by the Apps (the
// loopback room and chat servers) hang on the Simulation by type and step before the Apps.
//
// With more than one core (setCores) the Apps' frames of a step run side by side on a pool of
// threads, the first App's on the calling thread (a window's App must be the first). The result
// stays that of one frame after another, which needs two things: what the Apps share during
// their frames registers a FrameOrder that keeps their order (the loopback network does), and
// code run in an App's frame touches no other App and nothing else they share. A caller whose
// hooks or components break that (a test whose components share a list) keeps one core, the
// default. Apps are added between steps; one removed during the frames goes after them.
//
// Errors: an exception out of a frame is thrown again by step() once every frame has ended (the
// first App's when several threw).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/App.h"
#include "platform/runtime/TypeRegistry.h"

namespace qb {

// What the Apps share during their frames and must see in the order of their frames when
// those run side by side. Begin and end run on the stepping thread before and after the
// frames; enter and leave on the thread of one App's frame (the App's index), around it.
class FrameOrder {
public:
    virtual ~FrameOrder() = default;
    virtual void beginFrames(std::size_t apps) = 0;
    virtual void enterFrame(std::size_t app) = 0;
    virtual void leaveFrame(std::size_t app) = 0;
    virtual void endFrames() = 0;
    // False while it cannot keep the order: the steps run the frames one after another.
    virtual bool sideBySide() const { return true; }
};

class Simulation {
public:
    explicit Simulation(std::uint64_t seed = 1);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // A new App named `name`, seeded from the Simulation's seed and its position.
    App& addApp(const std::string& name, AppOptions options = {});
    void removeApp(App& app);  // a peer that vanishes (its process ends)
    const std::vector<std::unique_ptr<App>>& apps() const { return apps_; }
    App& app(std::size_t i) { return *apps_.at(i); }

    // One frame of dt for the shared services, then every App in the order they were added.
    void step(double dt);
    // Steps until `seconds` have passed, or until `until` returns true (checked after each step).
    // Returns false when the condition never held.
    bool run(double seconds, double dt = 0.02, const std::function<bool()>& until = {});

    double time() const { return static_cast<double>(timeNs_) * 1e-9; }
    std::uint64_t seed() const { return seed_; }
    std::uint64_t nextSeed();  // a fresh seed drawn from the Simulation's generator
    const std::string& folder() const { return folder_; }

    // How many threads run the Apps' frames: 1 (the default) one after another; 0 every core.
    void setCores(unsigned cores);
    unsigned cores() const { return cores_; }
    // QB_SIM_CORES when set (0: every core), else every core: the default of the programs that
    // run simulations.
    static unsigned coresFromEnvironment();
    static unsigned machineCores();
    void addFrameOrder(FrameOrder& order);
    void removeFrameOrder(FrameOrder& order);
    // Steps whose frames ran side by side (for tests and benchmarks).
    std::uint64_t sideBySideSteps() const { return sideBySideSteps_; }

    // Called before the Apps in every step, in the order added.
    int addPreStep(std::function<void(double dt)> fn);
    void removePreStep(int id);

    // Shared services by type, as an App's (App::service): made on first use with (Simulation&)
    // or (), destroyed after every App, the newest first.
    template <class T> T& service() { return services_.template get<T>(); }
    template <class T> bool hasService() const { return services_.template has<T>(); }

private:
    class Pool;
    void stepSideBySide(double dt, std::size_t helpers);

    std::uint64_t seed_;
    unsigned cores_ = 1;
    std::unique_ptr<Pool> pool_;
    std::vector<FrameOrder*> orders_;
    bool inFrames_ = false;  // frames run side by side now
    std::mutex leavingMutex_;
    std::vector<App*> leaving_;  // removed during those frames
    std::uint64_t sideBySideSteps_ = 0;
    Random random_;
    std::string folder_;
    std::vector<std::unique_ptr<App>> apps_;
    std::vector<std::pair<int, std::function<void(double)>>> preSteps_;
    int nextPreStep_ = 1;
    std::int64_t timeNs_ = 0;
    TypeRegistry<Simulation> services_{*this};
};

}  // namespace qb
