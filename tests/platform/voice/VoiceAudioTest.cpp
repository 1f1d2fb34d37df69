// The codec round trip and the jitter buffer's play-out rules.
#include <gtest/gtest.h>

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

}  // namespace
