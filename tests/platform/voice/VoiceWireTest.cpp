// The voice service's tokens, channel names and message decoding.
#include <gtest/gtest.h>

#include "platform/voice/VoiceWire.h"

namespace {

using namespace qb::voice;

TEST(VoiceDigest, HmacMatchesTheStandardVectors) {
    // RFC 4231, test cases 1 and 2.
    const auto one = hmacSha256(std::string(20, '\x0b'), "Hi There");
    // Comparing hex text pins toHex as well as the digest: two lower-case digits per byte, in byte
    // order, so 32 bytes give 64 characters.
    EXPECT_EQ(toHex(one.data(), one.size()), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    const auto two = hmacSha256("Jefe", "what do ya want for nothing?");
    EXPECT_EQ(toHex(two.data(), two.size()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// The claims stand in the token as plain text, one per line, with a signature added, so a holder
// can read them but can't change them without the key. The expiry is exclusive: for 5000, a check
// at 4999 passes and one at 5000 doesn't. The edited token is tried at 6000, past the signed
// expiry but before the written 9999, so the signature has to be what stops it.
TEST(VoiceToken, OnlyTheSignedClaimsBeforeTheirExpiryPass) {
    const std::string key = "a key only the service knows";
    const std::string token = signToken(key, {"acc-1", "Room_1_abc", "join", 5000});
    struct Case {
        const char* what;
        std::string key, token, account, channel, action;
        std::int64_t now;
        TokenCheck expected;
    } cases[] = {
        {"as signed", key, token, "acc-1", "Room_1_abc", "join", 4999, TokenCheck::Ok},
        {"at its expiry", key, token, "acc-1", "Room_1_abc", "join", 5000, TokenCheck::Expired},
        {"another account", key, token, "acc-2", "Room_1_abc", "join", 0, TokenCheck::WrongClaims},
        {"another channel", key, token, "acc-1", "Room_2_abc", "join", 0, TokenCheck::WrongClaims},
        {"another action", key, token, "acc-1", "Room_1_abc", "login", 0, TokenCheck::WrongClaims},
        {"another key", "guessed", token, "acc-1", "Room_1_abc", "join", 0, TokenCheck::BadSignature},
        {"expiry pushed out", key, signToken(key, {"acc-1", "Room_1_abc", "join", 5000}).replace(token.find("5000"), 4, "9999"), "acc-1",
         "Room_1_abc", "join", 6000, TokenCheck::BadSignature},
        {"no signature", key, "acc-1\nRoom_1_abc\njoin\n5000", "acc-1", "Room_1_abc", "join", 0, TokenCheck::Malformed},
        {"empty", key, "", "acc-1", "Room_1_abc", "join", 0, TokenCheck::Malformed},
    };
    for (const auto& c : cases) EXPECT_EQ(verifyToken(c.key, c.token, c.account, c.channel, c.action, c.now), c.expected) << c.what;
}

TEST(VoiceChannelName, KeepsTheSafeCharactersAndTellsEveryRoomApart) {
    EXPECT_EQ(voiceChannelName(""), "");
    const std::string latin = voiceChannelName("G_Alpha 1");
    EXPECT_EQ(latin.rfind("G_Alpha1_", 0), 0u) << latin;
    // The space is dropped, leaving the 9 characters "G_Alpha1_", and a suffix of 12 follows: 21
    // in all.
    EXPECT_EQ(latin.size(), std::string("G_Alpha1_").size() + 12);
    // Names that differ only in characters that are dropped.
    const std::string names[] = {"Игра_1", "Игрок_1", "لعبة_1", "G_Alpha 1", "G_Alpha1"};
    // The last two names both reduce to "G_Alpha1", so the suffix must depend on the full name,
    // dropped characters included.
    for (std::size_t i = 0; i < std::size(names); ++i)
        for (std::size_t j = i + 1; j < std::size(names); ++j) EXPECT_NE(voiceChannelName(names[i]), voiceChannelName(names[j])) << i << " " << j;
    // The suffix must also be repeatable: a counter or random value would pass the loop above but
    // give one room two channels.
    EXPECT_EQ(voiceChannelName("Игра_1"), voiceChannelName("Игра_1"));
}

TEST(VoiceMessages, RoundTripAndRefuseWhatBreaksALimit) {
    AudioRecord a{7, 3, 65535, {1, 2, 3}};
    auto bytes = encode(qb::wire::Msg::VoiceFrame, a);
    ASSERT_FALSE(bytes.empty());
    // The first byte is the message kind, which decode doesn't expect, so the reader starts after
    // it.
    qb::wire::WireReader r(std::span<const std::uint8_t>(bytes).subspan(1));
    AudioRecord back;
    ASSERT_TRUE(decode(r, back));
    EXPECT_EQ(back.channelId, 7u);
    EXPECT_EQ(back.speaker, 3u);
    EXPECT_EQ(back.seq, 65535);
    EXPECT_EQ(back.payload, a.payload);
    // Every cut of the message is refused, never read past its end.
    for (std::size_t n = 1; n + 1 < bytes.size(); ++n) {
        qb::wire::WireReader cut(std::span<const std::uint8_t>(bytes).subspan(1, n));
        AudioRecord x;
        EXPECT_FALSE(decode(cut, x)) << n;
    }
    // An empty result is how encode refuses. The limits are tried from just outside: no payload at
    // all, then one byte too many, then one character too many in a text line.
    EXPECT_TRUE(encode(qb::wire::Msg::VoiceAudio, AudioRecord{1, 0, 0, {}}).empty());
    EXPECT_TRUE(encode(qb::wire::Msg::VoiceAudio, AudioRecord{1, 0, 0, std::vector<std::uint8_t>(kMaxFramePayload + 1, 1)}).empty());
    EXPECT_TRUE(encode(SendTextRecord{"c", std::string(kMaxLineText + 1, 'x')}).empty());
}

}  // namespace
