// Results shared by content: only the very same kind and input find a kept result, and the
// limit bounds what is kept.
#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/SharedBytes.h"

namespace {

using qb::SharedBytes;

// Built from the string's whole range, so zero bytes inside it are kept.
SharedBytes::Bytes bytes(std::string s) { return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end()); }

TEST(SharedBytes, OnlyTheSameKindAndInputFindAResult) {
    SharedBytes cache;
    cache.keep("png", "picture", bytes("encoded"));
    struct Case {
        const char* kind;
        std::string input;
        bool found;
    };
    // The length is given for the input with a zero byte, since a plain literal would end before
    // it. "pn" with "gpicture" joins to the same text as "png" with "picture", so a key that
    // merely glued the two together would fail.
    const Case cases[] = {
        {"png", "picture", true},
        {"jpg", "picture", false},                 // another kind
        {"png", "picturf", false},                 // one byte apart
        {"png", std::string("picture\0", 8), false},  // one byte longer
        {"pn", "gpicture", false},                 // the same bytes split otherwise
        {"png", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.input);
        auto found = cache.find(c.kind, c.input);
        ASSERT_EQ(found != nullptr, c.found);
        if (found) {
            EXPECT_EQ(std::string(found->begin(), found->end()), "encoded");
        }
    }
}

TEST(SharedBytes, TheFirstResultStaysAndTheLimitBoundsWhatIsKept) {
    SharedBytes cache(64);
    cache.keep("k", "a", bytes("first"));
    cache.keep("k", "a", bytes("second"));
    // A second keep for the same kind and input changes nothing, so whoever found the first result
    // and whoever asks later see the same bytes.
    EXPECT_EQ(*cache.find("k", "a"), *bytes("first"));
    cache.keep("k", "big", bytes(std::string(100, 'x')));  // over the limit alone
    EXPECT_EQ(cache.find("k", "big"), nullptr);
    // By result bytes alone, "first" takes 5 and each of these 8, so at most seven fit: 5 + 7 * 8
    // = 61 of 64. Later ones are turned away and older ones are not pushed out, which is why "0"
    // is found and "19" is not.
    for (int i = 0; i < 20; ++i) cache.keep("k", std::to_string(i), bytes("12345678"));
    EXPECT_LE(cache.bytesKept(), 64u);
    EXPECT_NE(cache.find("k", "0"), nullptr);
    EXPECT_EQ(cache.find("k", "19"), nullptr);  // came when the cache was full
    cache.clear();
    EXPECT_EQ(cache.bytesKept(), 0u);
    EXPECT_EQ(cache.find("k", "a"), nullptr);
}

TEST(SharedBytes, ThreadsKeepAndFindAtOnce) {
    SharedBytes cache;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            // Each thread goes through the 50 inputs four times. Finding and keeping are two
            // calls, so several threads may miss the same input and all try to keep it.
            for (int i = 0; i < 200; ++i) {
                const std::string input = std::to_string(i % 50);
                if (!cache.find("k", input)) cache.keep("k", input, bytes(input + "!" + std::to_string(t)));
            }
        });
    for (auto& th : threads) th.join();
    for (int i = 0; i < 50; ++i) {
        auto found = cache.find("k", std::to_string(i));
        ASSERT_NE(found, nullptr);
        // Which thread's result stayed is open, so the number after the mark is not checked. The
        // mark itself keeps input "1" from matching a result made for "10".
        EXPECT_THAT(std::string(found->begin(), found->end()), ::testing::StartsWith(std::to_string(i) + "!"));
    }
}

}  // namespace
