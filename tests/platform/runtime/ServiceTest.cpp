/*
 * Tests the lifetime of services, objects that an App or a Simulation makes on first request and
 * then owns. The service types write to a shared journal when made and destroyed, and the tests
 * compare its order after the owner's block has closed.
 */
#include <gmock/gmock.h>

#include "platform/sim/Simulation.h"
#include "tests/platform/runtime/Recorder.h"

using namespace qb;
using qb::test::Journal;
using ::testing::ElementsAre;

namespace {
// The services are made without a journal argument, so they reach it here. It must point to a live
// Journal from before the first service is made until its owner is destroyed.
Journal* gJournal = nullptr;

struct Clock {  // made with its App
    explicit Clock(App& a) : app(a) { gJournal->push_back("clock made"); }
    ~Clock() { gJournal->push_back("clock gone"); }
    App& app;
};
struct Tally {  // made with ()
    Tally() { gJournal->push_back("tally made"); }
    ~Tally() { gJournal->push_back("tally gone"); }
    int n = 0;
};
struct Shared {  // a Simulation's
    explicit Shared(Simulation& s) : sim(s) {}
    // Reads the Simulation while being destroyed, so the count shows whether its Apps went first.
    ~Shared() { gJournal->push_back(std::string("shared gone with ") + std::to_string(sim.apps().size()) + " apps"); }
    Simulation& sim;
};
}  // namespace

TEST(Services, MadeOnceOnFirstUseAndGoneNewestFirstAfterEveryObject) {
    Journal j;
    gJournal = &j;
    {
        App app;
        app.createObject("o").add<test::Recorder>(j, "r");
        // Drops the Recorder's entries from being added, leaving only what the services and the
        // teardown write.
        j.clear();
        EXPECT_FALSE(app.hasService<Clock>());
        Clock& c = app.service<Clock>();
        EXPECT_EQ(&c.app, &app);
        app.service<Tally>().n = 3;
        EXPECT_EQ(&app.service<Clock>(), &c);
        EXPECT_EQ(app.service<Tally>().n, 3);
        EXPECT_TRUE(app.hasService<Tally>());
    }
    // The object's Recorder goes before both services, so its handlers could still use them.
    // Tally, made last, goes first.
    EXPECT_THAT(j, ElementsAre("clock made", "tally made", "r.disable", "r.destroy", "tally gone", "clock gone"));
    gJournal = nullptr;
}

TEST(Services, ASimulationsOwnAreGoneAfterItsApps) {
    Journal j;
    gJournal = &j;
    {
        Simulation sim;
        sim.addApp("a");
        Shared& s = sim.service<Shared>();
        EXPECT_EQ(&s.sim, &sim);
        EXPECT_EQ(&sim.service<Shared>(), &s);
        EXPECT_TRUE(sim.hasService<Shared>());
        EXPECT_FALSE(sim.app(0).hasService<Shared>());  // an App's services are its own
    }
    EXPECT_THAT(j, ElementsAre("shared gone with 0 apps"));
    gJournal = nullptr;
}
