// The receiver under 100 000 random, truncated and corrupted datagrams: nothing crashes, every
// bad one is counted, and well-formed messages sent afterwards still apply.
#include <random>

#include <gtest/gtest.h>

#include "facecap/FaceCapOSCReceiverGeneric.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "tests/facecap/OscSender.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A valid message of one of the receiver's addresses, encoded by liblo.
Bytes validMessage(std::mt19937& rng) {
    static const char* kAddresses[] = {"/HT", "/HR", "/ELR", "/ERR", "/W", "/X"};
    // pick serves twice: as an index into the six addresses, and less one as an integer argument
    // from -1 to 4. The mesh in the test has shapes 0 to 3, so both ends fall just outside it.
    std::uniform_int_distribution<int> pick(0, 5), count(0, 6), kind(0, 3);
    std::uniform_real_distribution<float> value(-2, 2);
    lo_message m = lo_message_new();
    for (int i = count(rng); i > 0; --i) {
        switch (kind(rng)) {
            case 0: lo_message_add_float(m, value(rng)); break;
            case 1: lo_message_add_int32(m, pick(rng) - 1); break;
            case 2: lo_message_add_string(m, "abc"); break;
            default: lo_message_add_double(m, value(rng)); break;
        }
    }
    // The bytes are copied out, so the liblo message can be freed before they are returned.
    Bytes out = facecaptest::encode(m, kAddresses[pick(rng)]);
    lo_message_free(m);
    return out;
}

// Appends the value with its highest byte first, the order OSC uses: 400 becomes 0, 0, 1, 144.
void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Picks one of six kinds of packet with equal chance. The bundle kind may call this function again
// for its elements.
Bytes fuzzPacket(std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 5), byte(0, 255);
    Bytes p;
    switch (kind(rng)) {
        case 0: {  // noise, sometimes starting like a message or a bundle
            p.resize(std::uniform_int_distribution<std::size_t>(0, 400)(rng));
            for (auto& b : p) b = static_cast<std::uint8_t>(byte(rng));
            // The length may be 0, so the first byte is only written when there is one.
            if (!p.empty() && byte(rng) < 128) p[0] = '/';
            break;
        }
        case 1: {  // a valid message cut anywhere
            p = validMessage(rng);
            // The cut may fall at either end, so an empty packet and the whole message are both
            // possible.
            p.resize(std::uniform_int_distribution<std::size_t>(0, p.size())(rng));
            break;
        }
        case 2: {  // a valid message with bytes changed
            p = validMessage(rng);
            // One to four bytes are overwritten at random positions. The size is never 0 here
            // because an encoded message holds at least its address.
            for (int i = std::uniform_int_distribution<int>(1, 4)(rng); i > 0; --i)
                p[std::uniform_int_distribution<std::size_t>(0, p.size() - 1)(rng)] = static_cast<std::uint8_t>(byte(rng));
            break;
        }
        case 3: {  // a bundle whose element sizes may lie, sometimes nested
            const char tag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};
            p.assign(tag, tag + 8);
            // The eight bytes after the tag are the bundle's time; the value 1 means "immediately"
            // in OSC.
            put32(p, 0);
            put32(p, 1);
            for (int i = std::uniform_int_distribution<int>(0, 4)(rng); i > 0; --i) {
                // The nesting ends by itself: a bundle has two elements on average, each goes back
                // to fuzzPacket with a chance of 40 in 256, and one call in six makes a bundle, so
                // about 0.05 inner bundles come from each outer one.
                Bytes e = byte(rng) < 40 ? fuzzPacket(rng) : validMessage(rng);
                // In 56 of 256 cases the size is made up, anywhere from 0 to about 255 million,
                // which still fits 32 bits.
                const std::uint32_t size = byte(rng) < 200 ? static_cast<std::uint32_t>(e.size())
                                                           : static_cast<std::uint32_t>(byte(rng) * 1000003u);
                put32(p, size);
                p.insert(p.end(), e.begin(), e.end());
            }
            break;
        }
        case 4: {  // a good address with random type tags and a short random body
            p = {'/', 'W', 0, 0, ','};
            static const char kTags[] = "ifsSbhdtTFNIcm[]";
            const int n = std::uniform_int_distribution<int>(0, 10)(rng);
            // The string has 16 tags, so the remainder never reaches its terminating zero.
            for (int i = 0; i < n; ++i) p.push_back(static_cast<std::uint8_t>(kTags[byte(rng) % 16]));
            // The tag string needs a closing zero and then padding to a multiple of four: three
            // tags give 5 + 3 + 1 = 9 bytes, padded to 12.
            p.push_back(0);
            while (p.size() % 4) p.push_back(0);
            // The body length ignores what the tags call for, so arguments may be missing or cut
            // short.
            for (int i = std::uniform_int_distribution<int>(0, 12)(rng); i > 0; --i) p.push_back(static_cast<std::uint8_t>(byte(rng)));
            break;
        }
        default: {  // oversized
            p.assign(9000, 0);
            p[0] = '/';
            break;
        }
    }
    return p;
}

TEST(OscFuzz, HundredThousandBadDatagramsThenGoodOnesStillApply) {
    qb::App app{qb::AppOptions{.name = "oscfuzz", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    app.captureLog();
    auto& head = app.createObject("Head");
    auto& mesh = app.createObject("Face").add<BlendShapeMesh>();
    mesh.setShapes({"a", "b", "c", "d"});
    auto& r = app.createObject("FaceCap").add<FaceCapOSCReceiverGeneric>();
    // The fields have to be set before the first step, which is when the receiver opens.
    r.headTransform = head;
    r.blendshapesGeometry = mesh;
    r._OSCReceiverPort = 0;
    r.oscBindAddress = "127.0.0.1";
    app.step(0.02);
    auto* osc = r._OSCReceiver.get();
    ASSERT_TRUE(osc && osc->listening());

    // The seed is fixed, so a failing run can be repeated with the same packets.
    std::mt19937 rng(20261227);
    constexpr int kPackets = 100000;
    for (int i = 0; i < kPackets; ++i) {
        const Bytes p = fuzzPacket(rng);
        // Packets go straight to receive and not through the socket, so none can be lost and the
        // count below is exact.
        osc->receive(p);
        // A frame every 500 packets applies accepted messages along the way, not all at the end.
        if (i % 500 == 0) app.step(0.02);
    }
    app.step(0.02);
    const auto s = osc->stats();
    EXPECT_EQ(s.packets, static_cast<std::uint64_t>(kPackets));
    EXPECT_GT(s.malformed, 10000u);
    // About one packet in six is oversized, some 16 700 in all, so the bound leaves wide room.
    EXPECT_GT(s.oversized, 1000u);
    EXPECT_GT(s.messages, 10000u) << "the valid messages among them were taken";
    // Random bytes can decode as NaN or infinity, and neither may reach a weight.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(mesh.blendShapeWeight(i)));

    // The closing messages use the real socket, which shows that it still works after the flood.
    facecaptest::Sender sender(osc->localPort());
    lo_send(sender.address(), "/W", "if", 2, 0.25f);
    lo_send(sender.address(), "/HT", "fff", 4.0f, 5.0f, 6.0f);
    app.step(0.02);
    EXPECT_FLOAT_EQ(mesh.blendShapeWeight(2), 25.0f);
    EXPECT_EQ(head.transform().localPosition, (qb::Vec3{4, 5, 6}));
}

}  // namespace
