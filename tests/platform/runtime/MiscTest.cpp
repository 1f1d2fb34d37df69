/*
 * Covers runtime parts that need no test file of their own: seeded random values, log capture, the
 * object tree and its clones, the local clock, life tokens and hooks. Tests that need an App build
 * a fresh one, and time moves only when they call step. Destruction and hook changes are asked for
 * from inside a running frame, because there the moment a change takes effect differs from the
 * moment of the call.
 */
#include <regex>
#include <set>

#include <gmock/gmock.h>

#include "tests/platform/runtime/Recorder.h"

using namespace qb;

TEST(Random, RangeIsHalfOpenAndUuidsAreVersionFour) {
    Random r(42);
    std::set<int> seen;
    // With 2000 draws it is practically certain that 1, 2, 3 and 4 all turn up, while 5 must not.
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(1, 5);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 5);
        seen.insert(v);
        float f = r.value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(seen.size(), 4u);
    // An empty range gives back its lower bound.
    EXPECT_EQ(r.range(3, 3), 3);
    // The 4 that opens the third group is the UUID version, the 8, 9, a or b that opens the fourth
    // is the variant.
    std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        auto u = r.uuid();
        ASSERT_TRUE(std::regex_match(u, uuid)) << u;
        ids.insert(u);
    }
    EXPECT_EQ(ids.size(), 100u);
    // Ids come out of the seeded sequence, so two generators with one seed repeat each other's
    // ids.
    Random a(9), b(9);
    EXPECT_EQ(a.uuid(), b.uuid());
}

TEST(Log, CaptureSeesTheAppsLinesOnly) {
    App a(AppOptions{.name = "alpha"});
    App b(AppOptions{.name = "beta"});
    auto& cap = a.captureLog();
    a.log().error("OnUserLoggedInLobby 000");
    // An error as well, so the count of one below shows that the App, not the level, keeps this
    // line out.
    b.log().error("not mine");
    EXPECT_TRUE(cap.contains("OnUserLoggedInLobby 000"));
    EXPECT_FALSE(cap.contains("not mine"));
    EXPECT_EQ(cap.countAtLeast(spdlog::level::err), 1u);
}

TEST(SceneObject, FindReparentAndSiblingOrder) {
    App app;
    auto& ui = app.createObject("UI");
    auto& panel = app.createObject("Panel", &ui);
    auto& label = app.createObject("Label", &panel);
    auto& other = app.createObject("Other", &ui);
    EXPECT_EQ(app.find("UI/Panel/Label"), &label);
    EXPECT_EQ(app.find("Label"), &label);
    EXPECT_EQ(ui.findChild("Panel/Label"), &label);
    panel.transform().localPosition = {10, 0, 0};
    label.transform().localPosition = {5, 0, 0};
    // True keeps the world position, 10 + 5 = 15; Other sits at the origin, so the local position
    // becomes 15 too.
    label.setParent(&other, true);
    EXPECT_EQ(label.position(), (Vec3{15, 0, 0}));
    // False keeps the local 15 instead, which under Panel means 10 + 15 = 25.
    label.setParent(&panel, false);
    EXPECT_EQ(label.position(), (Vec3{25, 0, 0}));
    EXPECT_EQ(other.siblingIndex(), 1);
    other.setAsFirstSibling();
    EXPECT_EQ(ui.child(0), &other);
    panel.setActive(false);
    // find passes over what lies under an inactive object; findDescendant still reaches it.
    EXPECT_EQ(app.find("Label"), nullptr);
    EXPECT_NE(ui.findDescendant("Label"), nullptr);
    // A parent cannot move under its own child.
    auto& cap = app.captureLog();
    ui.setParent(&label);
    EXPECT_EQ(ui.parent(), nullptr);
    EXPECT_TRUE(cap.contains("descendant"));
}

namespace {
class Pointer : public Cloneable<Pointer> {
public:
    SceneObject* target = nullptr;
    int value = 0;
    int wakes = 0;
    // A copied member still points at the original's child; the map turns it into the copy's own
    // child.
    void remapReferences(const CloneMap& m) override { target = m.map(target); }

protected:
    void onWake() override { ++wakes; }
};
}  // namespace

TEST(SceneObject, CloneCopiesComponentsAndPointsReferencesAtTheCopies) {
    App app;
    auto& orig = app.createObject("Label");
    auto& child = app.createObject("Inner", &orig);
    auto& p = orig.add<Pointer>();
    p.target = &child;
    p.value = 7;
    auto& parent = app.createObject("Parent");
    parent.transform().localPosition = {100, 0, 0};
    // The position is in world space: under Parent at x = 100, the 110 becomes a local 10.
    auto& copy = orig.clone(&parent, {110, 5, 0}, Quat{});
    auto* cp = copy.get<Pointer>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->value, 7);
    // wakes is copied along with value, so the copy's own onWake counts on from the original's
    // number.
    EXPECT_EQ(cp->wakes, p.wakes + 1);  // the copy wakes once on its own
    EXPECT_EQ(cp->target, copy.findChild("Inner"));
    EXPECT_NE(cp->target, &child);
    EXPECT_EQ(copy.transform().localPosition, (Vec3{10, 5, 0}));
}

TEST(Clock, LocalTimeIsInjectable) {
    App app(AppOptions{.localClock = [](double t) {
        // The argument is the App's time, so step(7) comes back as second 7.
        return LocalDateTime{2026, 3, 4, 5, 6, static_cast<int>(t)};
    }});
    app.step(7);
    auto now = app.localNow();
    EXPECT_EQ(now.second, 7);
    EXPECT_EQ(now.month, 3);
}

TEST(SceneObject, LifeTokensGoFalseWhenDestructionIsAskedFor) {
    qb::test::Journal j;
    App app;
    auto& o = app.createObject("o");
    auto& child = app.createObject("child", &o);
    auto& c = child.add<Pointer>();
    auto& lone = app.createObject("lone").add<Pointer>();
    auto objectToken = o.lifeToken();
    auto childComponentToken = c.lifeToken();
    auto loneToken = lone.lifeToken();
    // Starts as true so that the test fails if the watcher's frame never runs.
    bool seenInFrame = true;
    o.add<Pointer>();
    app.createObject("watcher").add<qb::test::Recorder>(j, "w").whenFrame =
        [&](qb::test::Recorder&) {
            o.destroy();
            // Still allocated until the end of the frame, but already known to be going.
            seenInFrame = *objectToken || *childComponentToken;
        };
    app.step(0.02);
    EXPECT_FALSE(seenInFrame);
    // The object is gone by now, but the token is held apart from it and can still be read.
    EXPECT_FALSE(*objectToken);
    EXPECT_TRUE(*loneToken);
    app.destroy(lone);
    EXPECT_FALSE(*loneToken);
}

// Hooks run in their phase in the order they were added; one added during a pass runs from the
// next pass on; one removed during a pass runs no more, also when it removes itself mid-call
// (that call still ends).
TEST(Hooks, RunInTheirPhaseAndOrderAddedNextPassRemovedAtOnce) {
    test::Journal j;
    App app;
    int self = 0, later = 0;
    // Added first and yet run last: the phase decides before the order of adding does.
    app.addHook(Phase::EndOfFrame, [&] { j.push_back("end"); });
    app.addHook(Phase::Input, [&] { j.push_back("input.a"); });
    self = app.addHook(Phase::Input, [&, tag = std::string("self")] {
        // The next line still reads tag, so the hook's captures have to outlive its removal until
        // the call returns.
        app.removeHook(self);
        j.push_back(tag + " ends");
    });
    app.addHook(Phase::Input, [&, added = false]() mutable {
        j.push_back("input.b");
        if (added) return;
        added = true;
        app.addHook(Phase::Input, [&] { j.push_back("input.added"); });
        // Pump comes before Input within a frame, so this one has missed its pass and first runs
        // in the second step.
        app.addHook(Phase::Pump, [&] { j.push_back("pump.added"); });
        app.removeHook(later);
    });
    later = app.addHook(Phase::Input, [&] { j.push_back("input.later"); });
    app.addHook(Phase::Pump, [&] { j.push_back("pump"); });
    app.step(0.02);
    j.push_back("|");
    app.step(0.02);
    EXPECT_THAT(j, ::testing::ElementsAre("pump", "input.a", "self ends", "input.b", "end", "|",  //
                                          "pump", "pump.added", "input.a", "input.b", "input.added", "end"));
}
