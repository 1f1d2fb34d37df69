#pragma once
// The room and chat services in-process: one server core behind the loopback network, stepped
// on the simulated clock. Plugged into a Simulation (useLoopbackServices), every App in it
// talks to the same server; the demo can run it beside its Apps the same way.
#include <cstdint>
#include <memory>

#include "platform/realtime/wire/LoopbackNetwork.h"
#include "platform/runtime/Log.h"
#include "platform/sim/Simulation.h"
#include "services/realtime/ServerCore.h"

namespace qb {

class App;
class Simulation;

class LoopbackServices {
public:
    // For a Simulation's service<LoopbackServices>(): seeds from the Simulation, steps before its Apps.
    explicit LoopbackServices(Simulation& sim);
    // Standalone: the owner calls step().
    explicit LoopbackServices(std::uint64_t seed);
    ~LoopbackServices();
    LoopbackServices(const LoopbackServices&) = delete;
    LoopbackServices& operator=(const LoopbackServices&) = delete;

    // Points the App's room and chat clients at this server; links carry the App's name.
    void attach(App& app);
    // The App's links fall silent both ways, as if its network went away.
    void cutOff(App& app);
    // Advances the network by dt and runs one round of the server.
    void step(double dt);

    wire::LoopbackNetwork& network() { return network_; }
    server::ServerCore& server() { return *core_; }
    LogCapture& serverLog() { return *capture_; }

private:
    void init(std::uint64_t serverSeed);

    // Keeps the network's order while the Simulation runs its Apps' frames side by side. Should
    // an answer ever come out of that order, it says so in the server's log and the steps go
    // back to one frame after another.
    class Order final : public FrameOrder {
    public:
        explicit Order(LoopbackServices& owner) : owner_(owner) {}
        void beginFrames(std::size_t apps) override { owner_.network_.beginFrames(apps); }
        void enterFrame(std::size_t app) override { owner_.network_.enterLane(app); }
        void leaveFrame(std::size_t app) override { owner_.network_.leaveLane(app); }
        void endFrames() override;
        bool sideBySide() const override { return !lost_; }

    private:
        LoopbackServices& owner_;
        bool lost_ = false;
    };

    Simulation* sim_ = nullptr;
    Order order_{*this};
    int preStep_ = 0;
    wire::LoopbackNetwork network_;
    std::shared_ptr<LogCapture> capture_;
    std::unique_ptr<server::ServerCore> core_;
};

// Installs the services in the Simulation once and attaches every App, those added later too
// (at the start of the first step they take part in).
LoopbackServices& useLoopbackServices(Simulation& sim);

}  // namespace qb
