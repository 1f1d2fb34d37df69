// The codec round trip and the jitter buffer's play-out rules.
#include <gtest/gtest.h>

#include <limits>

#include "platform/voice/VoiceAudio.h"

namespace {

using namespace qb::voice;

TEST(VoiceCodec, ATonePassesTheCodecAtItsFrequency) {
    Encoder enc(24000);
    Decoder dec;
    ToneSource tone(440);
    std::vector<std::int16_t> frame(kFrameSamples), out, all;
    for (int i = 0; i < 50; ++i) {
        tone.read(frame);
        auto packet = enc.encode(frame);
        ASSERT_FALSE(packet.empty());
        ASSERT_LE(packet.size(), 1275u);
        ASSERT_TRUE(dec.decode(packet, out));
        if (i >= 10) all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_NEAR(estimateFrequency(all), 440, 3);
    EXPECT_GT(rmsLevel(all), 0.1);
    std::vector<std::uint8_t> junk = {0xff, 0xff, 0xff};
    EXPECT_FALSE(dec.decode(junk, out) && rmsLevel(out) > 0.5);
}

TEST(JitterBuffer, WaitsItsDepthThenPlaysOneFramePerTwentyMs) {
    auto seqs = [](const std::vector<std::vector<std::uint8_t>>& out) {
        std::vector<int> s;
        for (auto& p : out) s.push_back(p.empty() ? -1 : p[0]);
        return s;
    };
    JitterBuffer jb(0.04);
    jb.push(10, {10}, 0.000);
    EXPECT_TRUE(jb.due(0.000).empty()) << "played before the buffer was deep enough";
    jb.push(11, {11}, 0.020);
    EXPECT_EQ(seqs(jb.due(0.020)), (std::vector<int>{10}));
    // 12 is lost, 13 comes: 12 is concealed when its turn comes.
    jb.push(13, {13}, 0.050);
    EXPECT_EQ(seqs(jb.due(0.040)), (std::vector<int>{11}));
    EXPECT_EQ(seqs(jb.due(0.060)), (std::vector<int>{-1}));
    EXPECT_EQ(seqs(jb.due(0.080)), (std::vector<int>{13}));
    // 12 arriving now is too late; nothing waits, so play-out stops.
    jb.push(12, {12}, 0.085);
    EXPECT_EQ(jb.late(), 1u);
    EXPECT_TRUE(jb.due(0.100).empty());
    // Sequence numbers wrap.
    JitterBuffer wrap(0.02);
    wrap.push(65535, {1}, 0);
    wrap.push(0, {2}, 0.02);
    EXPECT_EQ(seqs(wrap.due(0.0)), (std::vector<int>{1}));
    EXPECT_EQ(seqs(wrap.due(0.02)), (std::vector<int>{2}));
}

// The client skips a buffer until its wake time: before it a call must find nothing to play
// and change nothing, or frames would be lost or played late.
TEST(JitterBuffer, NothingHappensBeforeItsWakeTime) {
    struct Case {
        const char* what;
        double depth;
        std::vector<std::pair<int, double>> pushes;  // sequence number, arrival time
    };
    const std::vector<Case> cases = {
        {"waits its depth, then plays", 0.04, {{1, 0.000}, {2, 0.020}, {3, 0.040}, {4, 0.060}}},
        {"one frame waits out the depth alone", 0.04, {{7, 0.013}}},
        {"deep at once", 0.02, {{1, 0.000}}},
        {"a gap stops play-out and it starts over", 0.04, {{1, 0.000}, {2, 0.010}, {3, 0.300}, {4, 0.305}}},
        {"a lost frame is concealed in its turn", 0.02, {{1, 0.000}, {3, 0.020}, {4, 0.045}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JitterBuffer jb(c.depth);
        EXPECT_EQ(jb.wakeAt(), std::numeric_limits<double>::infinity()) << "an empty buffer has nothing to wake for";
        std::size_t next = 0;
        int played = 0;
        // Steps of 1 ms cross every boundary; each is checked on a copy just before the call.
        for (int ms = 0; ms <= 500; ++ms) {
            const double now = ms / 1000.0;
            while (next < c.pushes.size() && c.pushes[next].second <= now + 1e-12) {
                jb.push(static_cast<std::uint16_t>(c.pushes[next].first), {static_cast<std::uint8_t>(c.pushes[next].first)}, now);
                ++next;
            }
            const double wake = jb.wakeAt();
            if (now < wake) {
                JitterBuffer copy = jb;
                EXPECT_TRUE(copy.due(now).empty()) << "played at " << now << " before its wake time " << wake;
                EXPECT_EQ(copy.wakeAt(), wake) << "changed at " << now << " before its wake time";
                EXPECT_EQ(copy.waiting(), jb.waiting());
            }
            const auto out = jb.due(now);
            played += static_cast<int>(out.size());
            // What is left lies ahead: a later step with nothing new can be skipped.
            EXPECT_GT(jb.wakeAt(), now - 1e-5) << "still awake after its call at " << now;
        }
        EXPECT_GE(played, static_cast<int>(c.pushes.size())) << "frames went unplayed";
        EXPECT_EQ(jb.wakeAt(), std::numeric_limits<double>::infinity()) << "play-out ended, nothing to wake for";
    }
}

}  // namespace
