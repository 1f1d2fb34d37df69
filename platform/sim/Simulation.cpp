#include "platform/sim/Simulation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>

namespace qb {

namespace {
std::string makeFolder() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("qb-sim-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directories(p, ec)) return p.string();
    }
}
}  // namespace

Simulation::Simulation(std::uint64_t seed) : seed_(seed), random_(seed), folder_(makeFolder()) {}

Simulation::~Simulation() {
    // Apps first (their clients talk to the shared services), then the services.
    while (!apps_.empty()) apps_.pop_back();
    services_.clear();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::uint64_t Simulation::nextSeed() { return random_.next(); }

App& Simulation::addApp(const std::string& name, AppOptions options) {
    options.name = name;
    if (options.persistentPath.empty()) {
        options.persistentPath = folder_ + "/" + std::to_string(apps_.size()) + "-" + name;
        options.durableFiles = false;  // removed with the simulation
    }
    if (!options.seed) options.seed = nextSeed();
    if (!options.localClock) {
        // Local time follows the simulated clock from a fixed day.
        options.localClock = [](double t) {
            auto s = static_cast<long long>(std::floor(t));
            LocalDateTime d{2026, 12, 27, 12, 0, 0};
            long long secs = 12 * 3600 + s;
            d.day += static_cast<int>(secs / 86400);
            secs %= 86400;
            d.hour = static_cast<int>(secs / 3600);
            d.minute = static_cast<int>(secs / 60 % 60);
            d.second = static_cast<int>(secs % 60);
            return d;
        };
    }
    apps_.push_back(std::make_unique<App>(std::move(options)));
    return *apps_.back();
}

void Simulation::removeApp(App& app) {
    std::erase_if(apps_, [&](const std::unique_ptr<App>& a) { return a.get() == &app; });
}

int Simulation::addPreStep(std::function<void(double)> fn) {
    int id = nextPreStep_++;
    preSteps_.emplace_back(id, std::move(fn));
    return id;
}

void Simulation::removePreStep(int id) {
    for (auto& [i, fn] : preSteps_)
        if (i == id) fn = nullptr;
}

void Simulation::step(double dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    timeNs_ += static_cast<std::int64_t>(std::llround(dt * 1e9));
    const std::size_t n = preSteps_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (preSteps_[i].second) {
            auto fn = preSteps_[i].second;
            fn(dt);
        }
    std::erase_if(preSteps_, [](const auto& p) { return !p.second; });
    // Apps removed while stepping (a peer that quits) are skipped safely by index.
    for (std::size_t i = 0; i < apps_.size(); ++i) apps_[i]->step(dt);
}

bool Simulation::run(double seconds, double dt, const std::function<bool()>& until) {
    if (dt <= 0) dt = 0.02;
    const std::int64_t end = timeNs_ + static_cast<std::int64_t>(std::llround(seconds * 1e9));
    while (timeNs_ < end) {
        step(dt);
        if (until && until()) return true;
    }
    return !until;
}

}  // namespace qb
