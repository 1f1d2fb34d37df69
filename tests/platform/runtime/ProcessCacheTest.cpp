// Results shared by the Apps of a process: only the very same input finds a kept result, the
// first result kept stays, and the limit bounds what is kept.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/ProcessCache.h"

namespace {

using Cache = qb::ProcessCache<std::string>;

Cache::Ptr value(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

TEST(ProcessCache, OnlyTheSameInputFindsAResult) {
    Cache cache(1 << 20);
    cache.keep("picture", value("decoded"), 7);
    struct Case {
        std::string input;
        bool found;
    };
    const Case cases[] = {
        {"picture", true},
        {"picturf", false},                 // one byte apart
        {std::string("picture\0", 8), false},  // one byte longer
        {"pictur", false},                  // one byte shorter
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto found = cache.find(c.input);
        ASSERT_EQ(found != nullptr, c.found);
        if (found) {
            EXPECT_EQ(*found, "decoded");
        }
    }
}

TEST(ProcessCache, TheFirstResultStaysAndTheLimitBoundsWhatIsKept) {
    Cache cache(64);
    cache.keep("a", value("first"), 5);
    EXPECT_EQ(*cache.keep("a", value("second"), 6), "first");  // the one kept first stands
    EXPECT_EQ(*cache.find("a"), "first");
    EXPECT_EQ(*cache.keep("big", value(std::string(100, 'x')), 100), std::string(100, 'x'));  // over the limit alone
    EXPECT_EQ(cache.find("big"), nullptr);
    for (int i = 0; i < 20; ++i) cache.keep(std::to_string(i), value("12345678"), 8);
    EXPECT_LE(cache.bytesKept(), 64u);
    EXPECT_NE(cache.find("0"), nullptr);
    EXPECT_EQ(cache.find("19"), nullptr);  // came when the cache was full
    cache.clear();
    EXPECT_EQ(cache.bytesKept(), 0u);
    EXPECT_EQ(cache.find("a"), nullptr);
}

TEST(ProcessCache, ThreadsKeepAndFindAtOnce) {
    Cache cache(1 << 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string input = std::to_string(i % 50);
                if (!cache.find(input)) cache.keep(input, value(input + "!" + std::to_string(t)), input.size() + 2);
            }
        });
    for (auto& th : threads) th.join();
    for (int i = 0; i < 50; ++i) {
        auto found = cache.find(std::to_string(i));
        ASSERT_NE(found, nullptr);
        EXPECT_THAT(*found, ::testing::StartsWith(std::to_string(i) + "!"));
    }
}

// Threads that ask for a key at once get the value one of them made; a value not made (null, or
// its maker threw) is made by the next that asks.
TEST(ProcessCache, AValueAskedForAtOnceIsMadeOnceAndOneNotMadeIsMadeAgain) {
    Cache cache(1 << 20);
    constexpr int kThreads = 8;
    std::atomic<int> asking{0}, made{0};
    std::vector<std::thread> threads;
    std::vector<Cache::Ptr> got(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++asking;
            got[t] = cache.findOrMake("catalogue", [&] {
                ++made;
                // The maker holds on until every thread has asked (or a second has gone by).
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (asking.load() < kThreads && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                return std::pair{value("parsed"), std::size_t{6}};
            });
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(made.load(), 1);
    for (const auto& g : got) {
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g, got.front());
    }

    int tries = 0;
    auto fails = [&] { return ++tries, std::pair{Cache::Ptr{}, std::size_t{0}}; };
    EXPECT_EQ(cache.findOrMake("broken", fails), nullptr);
    EXPECT_EQ(cache.findOrMake("broken", fails), nullptr);
    EXPECT_EQ(tries, 2);
    EXPECT_THROW(cache.findOrMake("thrown", [&]() -> std::pair<Cache::Ptr, std::size_t> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(*cache.findOrMake("thrown", [&] { return std::pair{value("second"), std::size_t{6}}; }), "second");
}

}  // namespace
