/*
 * Tests how scenes load and reload, how singleton components claim their instance and how Apps
 * stay apart. A scene is a builder function that runs again on each load, so the tests count
 * builds, roots and journal entries to see what was torn down and what was made anew. Components
 * act through their handlers: onWake claims, onFrame asks for a reload, onDestroy writes to a
 * journal. Outside a frame a reload is done before the call returns; asked for inside one, it
 * waits until the frame's handlers have run.
 */
#include <filesystem>
#include <functional>
#include <utility>

#include <gmock/gmock.h>

#include "platform/runtime/Events.h"
#include "platform/sim/Simulation.h"
#include "tests/platform/runtime/Recorder.h"

using namespace qb;
using qb::test::Journal;
using ::testing::ElementsAre;

namespace {

// The policy is a template argument, so each policy gives a component type of its own, with an
// instance of its own. Tests with different policies never compete for one instance.
template <InstancePolicy P>
class Manager : public Component {
public:
    static Manager* Instance() { return instanceOf<Manager>(); }
    bool claimed = false;
    int wakes = 0;

protected:
    void onWake() override {
        // Counted before the claim, because a lost claim may remove this component or its whole
        // object, depending on P.
        ++wakes;
        claimed = claimInstance(*this, P);
    }
};

}  // namespace

TEST(Scene, ReloadDestroysAllButTheKeptObjectsAndBuildsAgain) {
    App app;
    int builds = 0;
    app.addScene("main", [&](App& a) {
        ++builds;
        a.createObject("level");
        a.createObject("kept").keepAcrossLoads();
    });
    app.loadScene("main");
    auto* kept = app.find("kept");
    ASSERT_NE(kept, nullptr);
    // A child has no keepAcrossLoads of its own: it survives because its parent does, and it is
    // not counted among the roots.
    auto& child = app.createObject("child of kept", kept);
    app.step(0.02);
    app.reloadScene();  // outside a frame: at once
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(app.find("kept"), kept);
    EXPECT_EQ(app.find("kept/child of kept"), &child);
    // The builder made a second "kept"; the first one survived the load.
    std::size_t keptCount = 0;
    // The comparison adds 0 or 1, so this counts the roots named "kept".
    for (auto* r : app.roots()) keptCount += r->name() == "kept";
    EXPECT_EQ(keptCount, 2u);
    // The old "kept" plus the new "level" and the new "kept" make three; the old "level" is gone.
    EXPECT_EQ(app.roots().size(), 3u);
}

TEST(Scene, LoadRequestedDuringAFrameHappensAtItsEnd) {
    Journal j;
    App app;
    app.addScene("a", [&](App& a) { a.createObject("x").add<qb::test::Recorder>(j, "x"); });
    app.loadScene(0);
    app.step(0.01);
    // The first step gave x its start and first frame; clearing leaves just what the trigger's
    // arrival and the second step cause.
    j.clear();
    app.createObject("trigger").add<qb::test::Recorder>(j, "t").whenFrame = [&](qb::test::Recorder&) {
        app.reloadScene();
    };
    app.step(0.01);
    // Two steps of 0.01 s add up to one fixed step, which x gets and t, not yet started, does not.
    // The teardown comes after both frame entries, and both old objects are gone before the new x
    // wakes. The new x has no start entry, since that waits for a later step.
    EXPECT_THAT(j, ElementsAre("t.wake", "t.enable", "x.fixed", "t.start", "x.frame", "t.frame", "x.disable", "x.destroy", "t.disable", "t.destroy",
                               "x.wake", "x.enable"));
}

namespace {
struct Outcome {
    bool secondIsInstance;
    bool firstObjectAlive;
    bool secondObjectAlive;
    bool secondManagerAlive;
};

// Puts two managers of one policy into a fresh App, the second beside a Recorder, and reports who
// is left. The App dies with the call, so the outcome holds plain flags and no pointers.
template <InstancePolicy P>
Outcome runPolicy() {
    Journal j;
    App app;
    using M = Manager<P>;
    app.createObject("first").add<M>();
    auto& second = app.createObject("second");
    second.add<qb::test::Recorder>(j, "other");
    // Under a policy that removes the copy, m2 refers to a destroyed component after the step.
    // Only its address may be used from then on, never its members.
    auto& m2 = second.add<M>();
    // Removals asked for by a claim have taken effect once this step is over, so the flags are
    // read after it.
    app.step(0.02);
    Outcome o{};
    o.secondIsInstance = M::Instance() == &m2;
    o.firstObjectAlive = app.find("first") != nullptr;
    o.secondObjectAlive = app.find("second") != nullptr;
    // The check on the object comes first, so that get is not called on a null result of find.
    o.secondManagerAlive = o.secondObjectAlive && app.find("second")->get<M>() != nullptr;
    // Where the object lives on, its Recorder must too: removing the component may take the
    // manager alone.
    if (o.secondObjectAlive) {
        EXPECT_NE(app.find("second")->get<qb::test::Recorder>(), nullptr);
    }
    return o;
}

void expectOutcome(const char* name, Outcome got, Outcome want) {
    // Adds the policy's name to a failure message, since the five cases fail at the same lines.
    SCOPED_TRACE(name);
    EXPECT_EQ(got.secondIsInstance, want.secondIsInstance);
    EXPECT_EQ(got.firstObjectAlive, want.firstObjectAlive);
    EXPECT_EQ(got.secondObjectAlive, want.secondObjectAlive);
    EXPECT_EQ(got.secondManagerAlive, want.secondManagerAlive);
}
}  // namespace

TEST(Scene, SingletonPoliciesDecideWhoIsTheInstance) {
    // The wanted values follow the field order of Outcome. Here {false, true, false, false} says
    // that the second is not the instance, the first object lives, and the second object is gone
    // together with its manager.
    expectOutcome("first wins, copy removes its object", runPolicy<InstancePolicy::FirstWinsRemoveObject>(),
                  {false, true, false, false});
    expectOutcome("first wins, copy removes its component", runPolicy<InstancePolicy::FirstWinsRemoveComponent>(),
                  {false, true, true, false});
    expectOutcome("first wins, copy stays", runPolicy<InstancePolicy::FirstWinsKeep>(), {false, true, true, true});
    expectOutcome("newest wins", runPolicy<InstancePolicy::NewestWins>(), {true, true, true, true});
    // The one case where the first object goes: the newcomer takes over and the old holder's whole
    // object is removed.
    expectOutcome("newest wins, old removed", runPolicy<InstancePolicy::NewestWinsRemoveOld>(),
                  {true, false, true, true});
}

TEST(Scene, KeptSingletonSurvivesReloadAndTheReloadedCopyRemovesItself) {
    App app;
    using M = Manager<InstancePolicy::FirstWinsRemoveObject>;
    app.addScene("main", [](App& a) {
        auto& o = a.createObject("parser");
        // On the second build this add loses the claim and asks for the object's removal. The next
        // line still uses o, so the builder relies on the object staying valid until it has
        // finished.
        o.add<M>();
        o.keepAcrossLoads();
    });
    app.loadScene(0);
    M* first = M::Instance();
    ASSERT_NE(first, nullptr);
    app.reloadScene();
    EXPECT_EQ(M::Instance(), first);
    // The second build made another "parser". One root shows that the copy is gone, and the check
    // above that the first is still the instance.
    EXPECT_EQ(app.roots().size(), 1u);
    // Destroying the instance clears it.
    first->object().destroy();
    EXPECT_EQ(M::Instance(), nullptr);
}

// Instances are looked up every frame: each answer is the instance at that moment, however
// often it was asked for before.
TEST(Scene, TheInstanceAskedForFollowsEveryClaimAndRemoval) {
    App app;
    using M = Manager<InstancePolicy::NewestWins>;
    using Other = Manager<InstancePolicy::FirstWinsKeep>;
    EXPECT_EQ(M::Instance(), nullptr);
    auto& first = app.createObject("first").add<M>();
    auto& other = app.createObject("other").add<Other>();
    EXPECT_EQ(M::Instance(), &first);
    EXPECT_EQ(Other::Instance(), &other);
    auto& second = app.createObject("second").add<M>();
    EXPECT_EQ(M::Instance(), &second);
    app.destroy(second);
    // The first manager is still alive here, but it is not promoted: under NewestWins a claim is
    // made on waking, and nothing wakes it again.
    EXPECT_EQ(M::Instance(), nullptr) << "the instance on its way out is none";
    app.step(0.02);
    EXPECT_EQ(M::Instance(), nullptr);
    auto& third = app.createObject("third").add<M>();
    EXPECT_EQ(M::Instance(), &third);
    EXPECT_EQ(Other::Instance(), &other);
}

namespace {
// Declared and never defined: it just makes this event's type distinct from other events carrying
// an int.
struct PingTag;
inline StaticEvent<PingTag, int> onPing;
class Listener : public Component {
public:
    int got = 0;

protected:
    void onEnable() override {
        // Added with the component as owner, on enabling. The event object is one for the whole
        // process, while its listeners are told apart by App, as onPing.in(a) below shows.
        onPing.add(*this, [this](int v) { got += v; });
    }
};
}  // namespace

TEST(Scene, TwoAppsInOneSimulationShareNothing) {
    Simulation sim(7);
    App& a = sim.addApp("a");
    App& b = sim.addApp("b");
    using M = Manager<InstancePolicy::FirstWinsRemoveObject>;
    auto& ma = a.createObject("m").add<M>();
    auto& mb = b.createObject("m").add<M>();
    // No step has run yet, so onWake, and the claim in it, happens inside add. Both claims succeed
    // because each App has an instance of its own.
    EXPECT_TRUE(ma.claimed);
    EXPECT_TRUE(mb.claimed);
    {
        // Instance() takes no App, so with two of them alive the scope says which one is asked.
        App::Scope s(a);
        EXPECT_EQ(M::Instance(), &ma);
    }
    {
        App::Scope s(b);
        EXPECT_EQ(M::Instance(), &mb);
    }
    auto& la = a.createObject("l").add<Listener>();
    auto& lb = b.createObject("l").add<Listener>();
    onPing.in(a).raise(5);
    EXPECT_EQ(la.got, 5);
    EXPECT_EQ(lb.got, 0);
    EXPECT_NE(a.persistentPath(), b.persistentPath());
    EXPECT_TRUE(std::filesystem::is_directory(a.persistentPath()));
    EXPECT_TRUE(std::filesystem::is_directory(b.persistentPath()));
    // Seeded from one seed: the same simulation draws the same numbers again.
    Simulation again(7);
    // Both sides must be the first draw of an App named "a" under seed 7. A draw from a before
    // this line would shift one side and break the comparison.
    EXPECT_EQ(again.addApp("a").random().next(), a.random().next());
    sim.run(1.0);
    EXPECT_DOUBLE_EQ(a.time(), 1.0);
    EXPECT_DOUBLE_EQ(b.time(), 1.0);
}

namespace {
class Reloader : public Component {
public:
    Routine reloadSoon() {
        // The wait of 0.05 s ends within the test's five steps of 0.02 s, 0.1 s in all, so the
        // reload is asked for from inside a frame by a routine whose own object it destroys.
        co_await waitSeconds(0.05);
        app().reloadScene();
    }
};
}  // namespace

TEST(Scene, ReloadFromARoutineDestroysEveryOldRoot) {
    App app;
    int builds = 0;
    app.addScene("main", [&](App& a) {
        ++builds;
        for (int i = 0; i < 5; ++i) a.createObject("root" + std::to_string(i));
        // Only the first build gets a reloader. Otherwise the second would hold one as well, and
        // finding none at the end would prove nothing.
        if (builds == 1) {
            auto& r = a.createObject("reloader").add<Reloader>();
            r.startRoutine(r.reloadSoon());
        }
    });
    app.loadScene(0);
    for (int i = 0; i < 5; ++i) app.step(0.02);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(app.roots().size(), 5u);
    EXPECT_EQ(app.find("reloader"), nullptr);
}

namespace {
// Notes its own end: a destroy handler runs through the App like any other call.
class Noter : public Component {
public:
    explicit Noter(std::vector<std::string>& journal) : journal_(journal) {}

protected:
    void onDestroy() override { journal_.push_back("destroy " + name()); }

private:
    std::vector<std::string>& journal_;
};

class OnNextFrame : public Component {
public:
    std::function<void()> call;

protected:
    void onFrame() override {
        // The exchange empties call before running it, so it runs once at most. The function lives
        // in a temporary until the call returns and does not depend on this member staying alive.
        if (call) std::exchange(call, nullptr)();
    }
};
}  // namespace

// The leave for the start screens: every root marked for destruction and the reload asked for
// in one call from outside a frame, then the same from a frame. The old scene goes whole before
// the new one is built; the handlers of its components do not start the load in its middle.
TEST(Scene, DestroyAllAndReloadInOneCallFinishesTheOldSceneFirst) {
    for (const bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "from a frame" : "from outside a frame");
        std::vector<std::string> journal;  // outlives the App: its last scene's handlers write here
        App app;
        int builds = 0;
        app.addScene("main", [&](App& a) {
            journal.push_back("build " + std::to_string(++builds));
            for (int i = 0; i < 3; ++i) a.createObject("root" + std::to_string(i)).add<Noter>(journal);
        });
        app.loadScene(0);
        // Drops "build 1" and leaves the counter alone, so the next build is noted as "build 2".
        journal.clear();
        auto leave = [&app] {
            for (auto* root : app.roots()) app.destroy(*root);
            app.reloadScene();
        };
        if (inFrame) {
            // The caller is a root as well and is destroyed by its own call. It has no Noter, so
            // the expected journal is the same in both rounds.
            app.createObject("caller").add<OnNextFrame>().call = leave;
            app.step(0.02);
        } else {
            // Runs the lambda as code of the App, so destroy only marks the roots while the loop
            // is still going through them.
            app.callInto(leave);
        }
        EXPECT_EQ(journal, (std::vector<std::string>{"destroy root0", "destroy root1", "destroy root2", "build 2"}));
        EXPECT_EQ(app.roots().size(), 3u);
        EXPECT_EQ(app.find("caller"), nullptr);
    }
}
