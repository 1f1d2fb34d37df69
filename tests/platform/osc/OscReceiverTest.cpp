// The OSC receiver's socket: who is heard, what is too large, a port that is taken, and the
// handler of each exact address run in the frame's pump.
#include <vector>

#include <gtest/gtest.h>
#include <lo/lo.h>

#include "platform/osc/OscReceiver.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "tests/support/TestSupport.h"

namespace {

struct Osc {
    qb::App app{qb::AppOptions{.name = "osc", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::LogCapture& log = app.captureLog();
    qb::OscReceiver& osc = app.createObject("Osc").add<qb::OscReceiver>();
    std::vector<std::string> heard;

    explicit Osc(const std::string& allowed = "") {
        osc.bindAddress = "127.0.0.1";
        osc.allowedSender = allowed;
        osc.bind("/a", [this](const qb::OscMessage& m) { heard.push_back(m.address + std::to_string(m.args.size())); });
    }
    void send(const char* path, int floats) {
        lo_address to = lo_address_new("127.0.0.1", std::to_string(osc.localPort()).c_str());
        lo_message m = lo_message_new();
        for (int i = 0; i < floats; ++i) lo_message_add_float(m, 1.0f);
        lo_send_message(to, path, m);
        lo_message_free(m);
        lo_address_free(to);
    }
};

TEST(OscReceiver, OnlyTheAllowedSenderIsHeard) {
    struct Case {
        const char* allowed;
        bool heard;
    };
    for (const Case c : {Case{"", true}, Case{"127.0.0.1", true}, Case{"127.0.0.2", false}}) {
        Osc o(c.allowed);
        ASSERT_TRUE(o.osc.setLocalPort(0));
        o.send("/a", 2);
        o.app.step(0.02);
        EXPECT_EQ(o.heard.size(), c.heard ? 1u : 0u) << c.allowed;
        EXPECT_EQ(o.osc.stats().refusedSender, c.heard ? 0u : 1u) << c.allowed;
    }
}

TEST(OscReceiver, ADatagramOverTheLimitIsDroppedWholeAndTheNextOneIsTaken) {
    Osc o;
    o.osc.limits.maxPacketBytes = 256;
    ASSERT_TRUE(o.osc.setLocalPort(0));
    o.send("/a", 100);  // 400 bytes of floats
    o.send("/a", 3);
    o.app.step(0.02);
    EXPECT_EQ(o.heard, std::vector<std::string>{"/a3"});
    EXPECT_EQ(o.osc.stats().oversized, 1u);
    EXPECT_TRUE(o.log.contains("OSC input dropped"));
}

TEST(OscReceiver, HandlersRunInThePumpOfTheNextFrameAndUnboundAddressesAreCounted) {
    Osc o;
    ASSERT_TRUE(o.osc.setLocalPort(0));
    o.send("/a", 1);
    o.send("/b", 1);
    EXPECT_TRUE(o.heard.empty());
    o.app.step(0.02);
    EXPECT_EQ(o.heard, std::vector<std::string>{"/a1"});
    EXPECT_EQ(o.osc.unbound(), 1u);
}

TEST(OscReceiver, APortInUseOrABadAddressLeavesItDeafWithAnError) {
    Osc first;
    ASSERT_TRUE(first.osc.setLocalPort(0));
    Osc second;
    EXPECT_FALSE(second.osc.setLocalPort(first.osc.localPort()));
    EXPECT_FALSE(second.osc.listening());
    EXPECT_TRUE(second.log.contains("cannot listen on UDP port"));
    Osc third("not-an-address");
    EXPECT_FALSE(third.osc.setLocalPort(0));
    EXPECT_TRUE(third.log.contains("is not a numeric IPv4 address"));
}

}  // namespace
