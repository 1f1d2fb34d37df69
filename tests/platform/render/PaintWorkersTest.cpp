#include "platform/render/PaintWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qb {
namespace {

// Several callers at once (Apps stepped on different threads), each asking for many small
// jobs: every part of every job runs exactly once and each call returns only after its parts.
TEST(PaintWorkers, EveryPartRunsOnceForEveryCallerAtOnce) {
    struct Case {
        std::size_t workers, callers, parts;
    };
    const Case cases[] = {{0, 1, 5}, {3, 1, 1}, {3, 1, 64}, {3, 4, 7}, {2, 6, 33}};
    for (const auto& c : cases) {
        PaintWorkers workers(c.workers);
        std::vector<std::thread> callers;
        std::atomic<int> wrong{0};
        for (std::size_t t = 0; t < c.callers; ++t)
            callers.emplace_back([&] {
                for (int round = 0; round < 50; ++round) {
                    std::vector<std::atomic<int>> runs(c.parts);
                    workers.run(c.parts, [&](std::size_t i) { runs[i].fetch_add(1); });
                    for (auto& r : runs)
                        if (r.load() != 1) wrong.fetch_add(1);
                }
            });
        for (auto& t : callers) t.join();
        EXPECT_EQ(wrong.load(), 0) << c.workers << " workers, " << c.callers << " callers, " << c.parts << " parts";
    }
}

}  // namespace
}  // namespace qb
