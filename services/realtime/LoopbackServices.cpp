/*
 * Runs the realtime server inside the process, over a simulated network. In a Simulation, a
 * pre-step links new Apps, then moves the network and the server on before the Apps run;
 * standalone, the owner calls step(). The frame order object watches for network answers that came
 * out of turn.
 */
#include "services/realtime/LoopbackServices.h"

#include <cstdlib>

#include "platform/realtime/wire/ServiceLinks.h"
#include "platform/runtime/App.h"
#include "platform/sim/Simulation.h"

namespace qb {

LoopbackServices::LoopbackServices(Simulation& sim) : sim_(&sim), network_(sim.nextSeed()) {
    init(sim.nextSeed());
    preStep_ = sim.addPreStep([this](double dt) {
        // Only an App added since the last step has no links yet, and Apps are added at the
        // end: the walk stops at the first App from the end that has them.
        const auto& apps = sim_->apps();
        // With Apps A and B linked and C new, first ends at 2 and only C is attached.
        std::size_t first = apps.size();
        while (first > 0 && !apps[first - 1]->service<wire::ServiceLinks>().factory) --first;
        for (std::size_t i = first; i < apps.size(); ++i) attach(*apps[i]);
        step(dt);
    });
    sim.addFrameOrder(order_);
}

void LoopbackServices::Order::endFrames() {
    owner_.network_.endFrames();
    // lost_ is never reset, so the error is logged once and sideBySide() stays false.
    if (!lost_ && owner_.network_.orderMismatches() > 0) {
        lost_ = true;
        owner_.core_->log().error("loopback network: a poll answered during side-by-side frames differs from the "
                                  "same poll in its App's turn; the frames run one after another from now on");
    }
}

// The server gets a seed that differs from the network's.
LoopbackServices::LoopbackServices(std::uint64_t seed) : network_(seed) { init(seed ^ 0x9E3779B97F4A7C15ull); }

void LoopbackServices::init(std::uint64_t serverSeed) {
    const char* env = std::getenv("QUIZBINGO_LOG_LEVEL");
    auto level = parseLogLevel(env ? env : "", spdlog::level::warn);
    auto log = makeAppLogger("server", level);
    capture_ = std::make_shared<LogCapture>();
    log->sinks().push_back(capture_);
    // Lets messages of every level through the logger, so capture_ can receive them too.
    log->set_level(spdlog::level::trace);
    server::ServerConfig config;
    config.seed = serverSeed ? serverSeed : 1;
    core_ = std::make_unique<server::ServerCore>(config, log);
}

LoopbackServices::~LoopbackServices() {
    // The pre-step holds `this` and order_ is a member, so both must be unregistered before they
    // are gone.
    if (sim_) {
        sim_->removePreStep(preStep_);
        sim_->removeFrameOrder(order_);
    }
}

void LoopbackServices::attach(App& app) {
    auto& links = app.service<wire::ServiceLinks>();
    const std::string label = app.name();
    links.factory = [this, label](wire::Service) { return network_.connect(label); };
}

void LoopbackServices::cutOff(App& app) { network_.cutOff(app.name()); }

void LoopbackServices::step(double dt) {
    // Time moves first, so the server works with the network as it stands at the new time; it
    // waits 0 ms because the clock is simulated.
    network_.advance(dt);
    core_->serve(network_.server(), network_.now(), 0);
}

LoopbackServices& useLoopbackServices(Simulation& sim) {
    // Asked before service() creates the object, so the Apps already present are attached just
    // once.
    bool fresh = !sim.hasService<LoopbackServices>();
    auto& services = sim.service<LoopbackServices>();
    if (fresh)
        for (const auto& app : sim.apps()) services.attach(*app);
    return services;
}

}  // namespace qb
