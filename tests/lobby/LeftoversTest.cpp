// The scene leftovers: the voice-channel name filter, the pose streamed from the master to the
// other players, the loaders by scene name, the pointer press, the controls stub and the records.
#include <gtest/gtest.h>

#include "lobby/ClientManager.h"
#include "lobby/LeftoverRecords.h"
#include "lobby/LobbyManager.h"
#include "lobby/SceneLoaders.h"
#include "lobby/ServerManager.h"
#include "lobby/SpecialClass.h"
#include "lobby/SyncImageObject.h"
#include "platform/realtime/NetView.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/UiObjects.h"
#include "tests/lobby/LobbyPeers.h"

namespace lobbytest {
namespace {

// Characters outside the kept set are dropped, not replaced, so the words around them close up:
// "v1.2 (beta)!" becomes "v1.2beta". An accented letter goes as a whole, with no plain letter left
// in its place. An absent text gives the same empty result as an empty one.
TEST(RemoveSpecialCharacters, KeepsAsciiLettersDigitsUnderscoreAndDot) {
    struct Case {
        std::optional<std::string> in;
        const char* out;
    };
    const Case cases[] = {
        {"Quiz Cup_Spring 2_3", "QuizCup_Spring2_3"},
        {"\xd9\x85\xd8\xb3\xd8\xa7\xd8\xa8\xd9\x82\xd8\xa9", ""},  // Arabic letters only
        {std::nullopt, ""},
        {"", ""},
        {"Pelv-Tarnvale_Dravani_12", "PelvTarnvale_Dravani_12"},
        {"v1.2 (beta)!", "v1.2beta"},
        {"Caf\xc3\xa9 M\xc3\xbcnchen", "CafMnchen"},
        {"tab\there\nnew", "tabherenew"},
        {"AZaz09_.", "AZaz09_."},
    };
    for (const auto& c : cases) EXPECT_EQ(SpecialClass::RemoveSpecialCharacters(c.in), c.out) << c.in.value_or("(none)");
}

TEST(SyncImageObject, EachReaderJumpsToTheMastersPoseAndAStepFromAnotherPlayerIsDropped) {
    Peers s;
    Peer& ann = s.add("Ann");
    Peer& bo = s.add("Bo");
    ASSERT_TRUE(s.connectAll());
    ASSERT_TRUE(s.signUp(ann, "Ann", "ann@example.org", "North"));
    // Ann must be in the room before Bo signs up, which makes her the master that the rest of the
    // test relies on.
    ASSERT_TRUE(s.runUntil([&] { return ann.client->inRoom(); }));
    ASSERT_TRUE(s.signUp(bo, "Bo", "bo@example.org", "North"));
    // Both sides have to know of each other: Bo is in the room and Ann's list shows two players.
    ASSERT_TRUE(s.runUntil([&] { return bo.client->inRoom() && ann.client->room()->players().size() == 2; }));
    ASSERT_TRUE(ann.client->isMasterClient());

    // Each app gets its own object, but both views carry the number 41, which ties the two copies
    // together across the room.
    auto make = [](Peer& p) -> qb::SceneObject& {
        qb::App::Scope scope(*p.app);
        auto& o = p.app->createObject("SyncedPicture");
        o.add<qb::NetView>(41);
        o.add<SyncImageObject>();
        return o;
    };
    qb::SceneObject& mine = make(ann);
    qb::SceneObject& theirs = make(bo);
    s.frames(2);

    const qb::Quat turn = qb::Quat::fromEuler({0, 45, 10});
    // Two poses in turn show that the reader follows later changes as well as the first one.
    for (const qb::Vec3 at : {qb::Vec3{1, 2, 3}, qb::Vec3{-4, 0.5f, 9}}) {
        mine.setPosition(at);
        mine.setRotation(turn);
        ASSERT_TRUE(s.runUntil([&] { return theirs.position() == at; }, 2));
        // Checked in the same frame in which the position arrived, so a rotation that trailed
        // behind the position would fail here.
        EXPECT_LT(qb::Quat::angle(theirs.rotation(), turn), 0.01f);
    }

    // The reader moving its copy sends nothing; a step it forges is refused by the master.
    theirs.setPosition({7, 7, 7});
    {
        qb::App::Scope scope(*bo.app);
        qb::NetStream forged = qb::NetStream::writer();
        forged.sendNext(qb::Vec3{100, 100, 100});
        forged.sendNext(qb::Quat::identity());
        // The forged pose goes out under the stream's own method name, so it reaches Ann's view
        // the way a real step would.
        theirs.get<qb::NetView>()->rpc(qb::NetView::kStreamMethod, qb::RpcTarget::Others, forged.values());
    }
    s.frames(10);
    // Still the last pose set on Ann's side: neither Bo's local move to 7, 7, 7 nor the forged
    // 100, 100, 100 got through.
    EXPECT_EQ(mine.position(), (qb::Vec3{-4, 0.5f, 9}));
    // The log line shows that the forged step arrived and was refused, and was not just lost on
    // the way.
    EXPECT_TRUE(ann.log->contains("who is not the master client, dropped"));
}

// Feeds the reader by hand, with no room or second player. The position comes first in a step, so
// in three of the four cases it is a good 5, 5, 5 and the fault lies in the rotation. An object
// that took the position before checking the rest would move and fail the test.
TEST(SyncImageObject, AStepThatIsNotAPoseLeavesTheObjectWhereItIs) {
    qb::App app{qb::AppOptions{.name = "sync", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    auto& o = app.createObject("Picture");
    auto& sync = o.add<SyncImageObject>();
    o.setPosition({1, 1, 1});
    struct Case {
        qb::RpcArgs values;
        const char* why;
    };
    auto pose = [](qb::Vec3 p, qb::Quat q) {
        auto w = qb::NetStream::writer();
        w.sendNext(p);
        w.sendNext(q);
        return w.values();
    };
    const qb::Quat turn = qb::Quat::fromEuler({90, 0, 0});
    qb::RpcArgs cut = pose({5, 5, 5}, turn);
    // Takes away the last value that the rotation wrote; the position before it stays whole.
    cut.pop_back();
    qb::RpcArgs text = pose({5, 5, 5}, turn);
    text.back() = std::string("x");
    const Case cases[] = {
        {cut, "one value short"},
        {text, "a text in place of a number"},
        {pose({NAN, 5, 5}, qb::Quat::identity()), "not a number"},
        {pose({5, 5, 5}, qb::Quat{0, 0, 0, 0}), "no rotation"},
    };
    for (const auto& c : cases) {
        auto in = qb::NetStream::reader(c.values);
        sync.OnSerializeView(in);
        // No case may move the object, so each one starts from 1, 1, 1 without a reset.
        EXPECT_EQ(o.position(), (qb::Vec3{1, 1, 1})) << c.why;
    }
}

TEST(SceneLoaders, LoadTheirScenesByNameAndTheMainGameOnlyOnce) {
    qb::App app{qb::AppOptions{.name = "loaders", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    auto& log = app.captureLog();
    int mainLoads = 0;
    // Set by the Start scene's builder and used only while that scene is loaded, because the
    // component goes away with it.
    Loading* loading = nullptr;
    app.addScene("Start", [&](qb::App& a) {
        auto& canvas = qb::createCanvas(a, "Canvas");
        auto& element = qb::createElement(a, "Touch", canvas.object(), {0, 0}, {200, 200}).object();
        element.add<qb::Image>();
        loading = &element.add<Loading>();
    });
    app.addScene("Reload", [](qb::App& a) {
        // Kept across the load: without its flag it would load again on every fixed step.
        auto& o = a.createObject("Reload");
        o.add<ReloadMainScene>();
        o.keepAcrossLoads();
    });
    app.addScene("Skirrow_MainGame", [&](qb::App&) { ++mainLoads; });
    app.addScene("Tallgrove", [](qb::App&) {});
    app.service<qb::EventSystem>();
    app.loadScene(0);
    app.step(0.01);
    // The middle of the screen, where the 200 by 200 touch element lies.
    app.service<qb::Input>().pointerDown({app.screen().width / 2.0f, app.screen().height / 2.0f});
    app.step(0.005);
    EXPECT_TRUE(log.contains("touch"));
    loading->ActivateTallgroveScene();
    app.step(0.0);
    EXPECT_EQ(app.sceneName(), "Tallgrove");

    app.loadScene("Reload");
    // A step of no length lets the load settle without a fixed step, so the test can see "Reload"
    // before the component moves on to the main game.
    app.step(0.0);
    EXPECT_EQ(app.sceneName(), "Reload");
    app.run(0.5, 0.02);
    EXPECT_EQ(app.sceneName(), "Skirrow_MainGame");
    // The run covers about 25 fixed steps with the kept component still alive, so a repeated load
    // would push the count above one.
    EXPECT_EQ(mainLoads, 1);
    EXPECT_TRUE(app.findComponent<ReloadMainScene>()->isInited);
}

TEST(Leftovers, PlayerMovementShowsItsControlsAndTheRecordsStartEmpty) {
    qb::App app{qb::AppOptions{.name = "stub", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    auto& controls = app.createObject("Controls");
    // Hidden first, so that being active after the step can only be the component's doing.
    controls.setActive(false);
    auto& move = app.createObject("Player").add<PlayerMovement>();
    move.playerUIControls = controls;
    // A component with no controls set has to get through the same step.
    app.createObject("NoControls").add<PlayerMovement>();
    app.step(0.02);
    EXPECT_TRUE(controls.activeSelf());
    EXPECT_FLOAT_EQ(move.speed, 0.1f);

    Players p;
    EXPECT_TRUE(p.statisticAnswList.empty());
    EXPECT_EQ(p.score, 0);
    FinishPlayerData f;
    EXPECT_TRUE(f.playerData.empty());
    EXPECT_FALSE(f.IsGameSessionEnded);
}

}  // namespace
}  // namespace lobbytest
