// The face-capture receivers driven by a liblo sender over 127.0.0.1: what each address does to
// the head, the eyes and the blend shapes, on the main thread at the next frame; the custom
// remapping; and the set-ups that are incomplete.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "facecap/FaceCapOSCReceiverCustom.h"
#include "facecap/FaceCapOSCReceiverGeneric.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "tests/facecap/OscSender.h"
#include "tests/support/TestSupport.h"

namespace {

using facecaptest::Sender;

// A character: a head with two eyes and a mesh of six shapes; the receiver on its own object,
// listening on a free loopback port.
template <class Receiver> struct Character {
    qb::App app{qb::AppOptions{.name = "facecap", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::LogCapture& log = app.captureLog();
    qb::SceneObject& head = app.createObject("Head");
    qb::SceneObject& eyeL = app.createObject("EyeL", &head);
    qb::SceneObject& eyeR = app.createObject("EyeR", &head);
    BlendShapeMesh& mesh = app.createObject("Face").add<BlendShapeMesh>();
    Receiver* receiver = nullptr;
    std::unique_ptr<Sender> sender;

    explicit Character(bool withMesh = true, bool usePosition = true,
                       std::shared_ptr<const FaceCapObject> remap = nullptr) {
        mesh.setShapes({"browDown", "browUp", "eyeBlink", "jawOpen", "mouthSmile", "cheekPuff"});
        receiver = &app.createObject("FaceCap").add<Receiver>();
        receiver->headTransform = head;
        receiver->eyeLTransform = eyeL;
        receiver->eyeRTransform = eyeR;
        if (withMesh) receiver->blendshapesGeometry = mesh;
        receiver->usePositionData = usePosition;
        receiver->_OSCReceiverPort = 0;  // a free port
        receiver->oscBindAddress = "127.0.0.1";
        if constexpr (std::is_same_v<Receiver, FaceCapOSCReceiverCustom>) receiver->faceCapRemapperObject = remap;
        app.step(0.02);  // start: the receiver opens
        if (auto* osc = receiver->_OSCReceiver.get()) sender = std::make_unique<Sender>(osc->localPort());
    }
    // A datagram sent on loopback is in the socket when the send returns: one frame applies it.
    void frame() { app.step(0.02); }
};

void expectQuat(const qb::Quat& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x, x, 1e-4);
    EXPECT_NEAR(q.y, y, 1e-4);
    EXPECT_NEAR(q.z, z, 1e-4);
    EXPECT_NEAR(q.w, w, 1e-4);
}

TEST(FaceCapGeneric, TheSenderDrivesHeadEyesAndShapesAtTheNextFrame) {
    Character<FaceCapOSCReceiverGeneric> c;
    ASSERT_TRUE(c.receiver->_OSCReceiver && c.receiver->_OSCReceiver->listening());
    EXPECT_EQ(c.receiver->blendshapesCount, 6);
    EXPECT_TRUE(c.log.contains("Blendshape (6) index and name:\n0:browDown\n1:browUp\n"));
    EXPECT_TRUE(c.log.contains("5:cheekPuff\n"));
    auto to = c.sender->address();
    lo_send(to, "/HT", "fff", 0.1f, 0.2f, 0.3f);
    lo_send(to, "/HR", "fff", 0.0f, 90.0f, 0.0f);
    lo_send(to, "/ELR", "ff", 0.0f, 90.0f);
    lo_send(to, "/ERR", "iff", 7, 90.0f, 0.0f);  // the int is skipped: the floats are 90, 0
    lo_send(to, "/W", "if", 3, 0.5f);
    EXPECT_EQ(c.mesh.blendShapeWeight(3), 0.0f) << "nothing lands before the frame";
    c.frame();
    EXPECT_EQ(c.head.transform().localPosition, (qb::Vec3{0.1f, 0.2f, 0.3f}));
    expectQuat(c.head.transform().localRotation, 0, 0.70711f, 0, -0.70711f);
    expectQuat(c.eyeL.transform().localRotation, 0, 0.70711f, 0, -0.70711f);
    // (90, 0, 0) about x, reflected: (x, y, z, w) = (sin 45, 0, 0, cos 45) becomes (-x, 0, 0, -w).
    expectQuat(c.eyeR.transform().localRotation, -0.70711f, 0, 0, -0.70711f);
    EXPECT_FLOAT_EQ(c.mesh.blendShapeWeight(3), 50.0f);
    EXPECT_EQ(c.receiver->_OSCReceiver->applied(), 5u);
}

TEST(FaceCapGeneric, MessagesWithoutWhatTheyNeedChangeNothing) {
    Character<FaceCapOSCReceiverGeneric> c;
    // The count is read at start: a shape the mesh gained later is not driven.
    c.mesh.setShapes({"browDown", "browUp", "eyeBlink", "jawOpen", "mouthSmile", "cheekPuff", "tongueOut"});
    auto to = c.sender->address();
    lo_send(to, "/W", "if", 6, 0.5f);      // the count itself is outside the mesh
    lo_send(to, "/W", "if", -1, 0.5f);
    lo_send(to, "/W", "f", 0.5f);          // no index
    lo_send(to, "/W", "ii", 2, 1);         // no weight
    lo_send(to, "/ELR", "f", 45.0f);       // one float only
    lo_send(to, "/HR", "ffs", 1.0f, 2.0f, "z");
    lo_send(to, "/HT", "ff", 1.0f, 2.0f);
    lo_send(to, "/HR", "fff", NAN, 0.0f, 0.0f);
    lo_send(to, "/W", "if", 1, INFINITY);
    lo_send(to, "/hr", "fff", 0.0f, 90.0f, 0.0f);  // addresses are exact
    c.frame();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.mesh.blendShapeWeight(i), 0.0f) << i;
    EXPECT_EQ(c.head.transform().localRotation, qb::Quat::identity());
    EXPECT_EQ(c.head.transform().localPosition, (qb::Vec3{}));
    EXPECT_EQ(c.eyeL.transform().localRotation, qb::Quat::identity());
    const auto s = c.receiver->_OSCReceiver->stats();
    EXPECT_EQ(s.nonFinite, 2u);
    EXPECT_EQ(c.receiver->_OSCReceiver->unbound(), 1u);
}

TEST(FaceCapGeneric, WithoutPositionDataOrMeshTheRestStillFollows) {
    Character<FaceCapOSCReceiverGeneric> c(/*withMesh=*/false, /*usePosition=*/false);
    EXPECT_TRUE(c.log.contains("assign a skinned mesh with blend shapes"));
    EXPECT_EQ(c.receiver->blendshapesCount, 0);
    auto to = c.sender->address();
    lo_send(to, "/HT", "fff", 1.0f, 2.0f, 3.0f);
    lo_send(to, "/HR", "fff", 0.0f, 90.0f, 0.0f);
    lo_send(to, "/W", "if", 0, 1.0f);
    c.frame();
    EXPECT_EQ(c.head.transform().localPosition, (qb::Vec3{}));
    expectQuat(c.head.transform().localRotation, 0, 0.70711f, 0, -0.70711f);
    EXPECT_EQ(c.mesh.blendShapeWeight(0), 0.0f);
    EXPECT_EQ(c.receiver->_OSCReceiver->unbound(), 1u) << "\"/HT\" is not bound";
}

TEST(FaceCapGeneric, TheLastMessageOfAFrameWinsAndABundleAppliesAsOne) {
    Character<FaceCapOSCReceiverGeneric> c;
    auto to = c.sender->address();
    lo_bundle b = lo_bundle_new(LO_TT_IMMEDIATE);
    for (float w : {0.1f, 0.2f, 0.9f}) {
        lo_message m = lo_message_new();
        lo_message_add_int32(m, 1);
        lo_message_add_float(m, w);
        lo_bundle_add_message(b, "/W", m);
    }
    lo_send_bundle(to, b);
    lo_bundle_free_recursive(b);
    c.frame();
    EXPECT_FLOAT_EQ(c.mesh.blendShapeWeight(1), 90.0f);
}

TEST(FaceCapCustom, EachEntryNamingTheIndexDrivesItsShapeWithItsMultiplier) {
    auto remap = std::make_shared<FaceCapObject>();
    remap->AddData(5, 1.0f);   // shape 0
    remap->AddData(2, 1.0f);   // shape 1
    remap->AddData(5, 0.5f);   // shape 2
    for (int k = 3; k < 8; ++k) remap->AddData(5, 1.0f);  // 3..5, then two past the mesh
    Character<FaceCapOSCReceiverCustom> c(true, true, remap);
    EXPECT_TRUE(c.log.contains("Amount of configured remappings: 8"));
    remap->data[0].multiplier = 3;  // after start: the receiver works on its copy
    lo_send(c.sender->address(), "/W", "if", 5, 0.8f);
    c.frame();
    EXPECT_FLOAT_EQ(c.mesh.blendShapeWeight(0), 80.0f);
    EXPECT_EQ(c.mesh.blendShapeWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(c.mesh.blendShapeWeight(2), 40.0f);
    EXPECT_FLOAT_EQ(c.mesh.blendShapeWeight(5), 80.0f);
}

TEST(FaceCapCustom, RefusesToListenWithoutItsMeshOrItsAsset) {
    struct Case {
        bool mesh;
        bool asset;
    };
    for (const Case k : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        auto remap = k.asset ? std::make_shared<FaceCapObject>() : nullptr;
        Character<FaceCapOSCReceiverCustom> c(k.mesh, true, remap);
        EXPECT_FALSE(c.receiver->_OSCReceiver) << k.mesh << k.asset;
        EXPECT_EQ(c.receiver->object().get<qb::OscReceiver>(), nullptr);
        EXPECT_TRUE(c.log.contains("assign both a remapping asset and a skinned mesh"));
    }
}

}  // namespace
