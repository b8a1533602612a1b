// Numbered inputs of a second-protocol client through a table of arrival
// patterns: each applied once, in order, late ones at the next tick, a lost
// one as no change, duplicates ignored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputQueue.h"

namespace {

// An input whose key pattern names its tick: bit 0 of up..bomb for tick 1,
// and so on, so that what a tick applied tells which input it was.
NetInputMsg keysFor(std::uint32_t tick) {
    NetInputMsg in;
    in.up = tick & 1;
    in.down = (tick >> 1) & 1;
    in.left = (tick >> 2) & 1;
    in.right = (tick >> 3) & 1;
    in.bomb = (tick >> 4) & 1;
    return in;
}

std::uint32_t tickOf(const NetInputMsg& in) {
    return static_cast<std::uint32_t>(in.up | (in.down << 1) | (in.left << 2) | (in.right << 3) |
                                      (in.bomb << 4));
}

struct Pattern {
    const char* what;
    // arrivals[t]: the inputs (by tick meant) that arrive before the server steps tick t + 1.
    std::vector<std::vector<std::uint32_t>> arrivals;
    // applied[t]: the input the step of tick t + 1 applies (0: none yet).
    std::vector<std::uint32_t> applied;
};

TEST(InputQueue, EachInputOnceInOrderLateOnesNextLostOnesChangeNothing) {
    const Pattern patterns[] = {
        {"in order", {{1}, {2}, {3}, {4}}, {1, 2, 3, 4}},
        {"one late", {{1}, {}, {2, 3}, {4}}, {1, 1, 2, 3}},
        {"two late together", {{}, {}, {1, 2, 3}, {4}, {5}}, {0, 0, 1, 2, 3}},
        {"early ones wait for their tick", {{1, 2, 3}, {}, {}, {}}, {1, 2, 3, 3}},
        {"lost keeps the keys", {{1}, {}, {3}, {4}}, {1, 1, 3, 4}},
        {"duplicate ignored", {{1}, {1, 2}, {2}, {3}}, {1, 2, 2, 3}},
        {"out of order", {{2, 1}, {}, {3}}, {1, 2, 3}},
        {"older than applied ignored", {{1}, {2}, {3}, {2, 1}, {5}}, {1, 2, 3, 3, 5}},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.what);
        InputQueue queue;
        std::vector<std::uint32_t> applied;
        for (std::size_t t = 0; t < p.arrivals.size(); ++t) {
            for (std::uint32_t tick : p.arrivals[t]) {
                queue.push(tick, keysFor(tick));
            }
            applied.push_back(tickOf(queue.take(static_cast<std::uint32_t>(t + 1))));
        }
        EXPECT_EQ(applied, p.applied);
    }
}

TEST(InputQueue, AFloodIsCutAtItsCapacityAndANewConnectionStartsAfresh) {
    InputQueue queue;
    for (std::uint32_t tick = 1; tick <= InputQueue::kCapacity; ++tick) {
        EXPECT_TRUE(queue.push(tick + 100, keysFor(1)));
    }
    EXPECT_FALSE(queue.push(5000, keysFor(1)));
    EXPECT_EQ(queue.queued(), InputQueue::kCapacity);
    EXPECT_EQ(tickOf(queue.take(101)), 1u);
    EXPECT_EQ(queue.lastApplied(), 101u);

    queue.clear();
    EXPECT_EQ(queue.queued(), 0u);
    EXPECT_EQ(queue.lastApplied(), 0u);
    EXPECT_EQ(tickOf(queue.take(200)), 0u) << "no keys held";
}

}  // namespace
