#pragma once
// A Simulation steps several Apps on one simulated clock, each with its own temporary persistent
// folder (and so its own preferences), seeded from one seed. Services shared by the Apps (the
// loopback room and chat servers) hang on the Simulation by type and step before the Apps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/App.h"
#include "platform/runtime/TypeRegistry.h"

namespace qb {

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

    // Called before the Apps in every step, in the order added.
    int addPreStep(std::function<void(double dt)> fn);
    void removePreStep(int id);

    // Shared services by type, as an App's (App::service): made on first use with (Simulation&)
    // or (), destroyed after every App, the newest first.
    template <class T> T& service() { return services_.template get<T>(); }
    template <class T> bool hasService() const { return services_.template has<T>(); }

private:
    std::uint64_t seed_;
    Random random_;
    std::string folder_;
    std::vector<std::unique_ptr<App>> apps_;
    std::vector<std::pair<int, std::function<void(double)>>> preSteps_;
    int nextPreStep_ = 1;
    std::int64_t timeNs_ = 0;
    TypeRegistry<Simulation> services_{*this};
};

}  // namespace qb
