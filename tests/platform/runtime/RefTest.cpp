/*
 * Checks that a Ref follows the identity of its target and not its address. The first test runs a
 * table of endings against an object, its component and its child; the second reloads a scene,
 * where a new object may take the place of an old one. Raw references to the targets are unusable
 * after a destroying case, so the checks go through the Refs.
 */
#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "platform/runtime/Ref.h"

using namespace qb;

namespace {
class Part : public Component {};
}  // namespace

// What each kind of end does to references to the object, its component and its child; read
// while the App is still inside the call that destroyed them (nothing freed yet) and after.
TEST(Ref, ReadsNullFromTheMomentItsTargetIsBeingDestroyed) {
    struct Case {
        const char* name;
        std::function<void(App&, SceneObject& o, Part& p)> end;
        // What should still be reachable afterwards; destroying only the component gives true,
        // false, true.
        bool objectLives, partLives, childLives;
    };
    const Case cases[] = {
        {"nothing happens", [](App&, SceneObject&, Part&) {}, true, true, true},
        {"the object is destroyed", [](App&, SceneObject& o, Part&) { o.destroy(); }, false, false, false},
        {"only the component is destroyed", [](App& app, SceneObject&, Part& p) { app.destroy(p); }, true, false, true},
        {"the object is deactivated", [](App&, SceneObject& o, Part&) { o.setActive(false); }, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        SceneObject* made = nullptr;
        // loadScene runs this builder before it returns, so made is set when it is dereferenced
        // below.
        app.addScene("s", [&](App& a) { made = &a.createObject("o"); });
        app.loadScene(0);
        SceneObject& o = *made;
        Part& p = o.add<Part>();
        SceneObject& child = app.createObject("child", &o);
        Ref<SceneObject> ro = o, rc = child;
        Ref<Part> rp = p;
        app.callInto([&] {
            c.end(app, o, p);
            EXPECT_EQ(ro.get() != nullptr, c.objectLives) << "inside the call";
            EXPECT_EQ(rp.get() != nullptr, c.partLives) << "inside the call";
            EXPECT_EQ(rc.get() != nullptr, c.childLives) << "inside the call";
        });
        EXPECT_EQ(static_cast<bool>(ro), c.objectLives);
        EXPECT_EQ(static_cast<bool>(rp), c.partLives);
        EXPECT_EQ(static_cast<bool>(rc), c.childLives);
        // Only where the object lives is its address compared as well.
        if (c.objectLives) {
            EXPECT_EQ(ro.get(), &o);
        }
    }
}

TEST(Ref, KeptAcrossALoadItStaysAndAnEmptyOneIsNull) {
    App app;
    app.addScene("s", [](App& a) { a.createObject("scenery"); });
    auto& manager = app.createObject("manager");
    // Lets manager outlast the loads below, while the second load replaces the scenery.
    manager.keepAcrossLoads();
    Ref<SceneObject> kept = manager, scenery;
    app.loadScene(0);
    scenery = app.find("scenery");
    app.loadScene(0);  // a new scenery, perhaps at the old one's address
    EXPECT_EQ(kept.get(), &manager);
    EXPECT_EQ(scenery.get(), nullptr);
    // The new object has the old one's name and perhaps its address, but the reference was taken
    // to the old one and does not match.
    EXPECT_FALSE(scenery.is(app.find("scenery")));

    Ref<SceneObject> empty, fromNull = static_cast<SceneObject*>(nullptr);
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(fromNull.get(), nullptr);
    // An empty reference matches nothing, not even null.
    EXPECT_FALSE(empty.is(nullptr));
    kept.reset();
    EXPECT_EQ(kept.get(), nullptr);
}
