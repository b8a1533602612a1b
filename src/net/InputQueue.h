#pragma once
// A second-protocol client's inputs by the tick they are meant for. Each
// one is applied exactly once, in tick order, and at most one per tick: an
// input that arrives after its tick counts at the first tick it can (late
// means the next tick), a tick without an input keeps the keys as they were
// (a lost input changes nothing), and an input for a tick already applied
// or already queued is ignored. No locking: the server keeps it under its
// mutex.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "network.h"

class InputQueue {
public:
    // About a second of inputs ahead of the server; more from one client
    // is a flood, and the surplus is dropped.
    static constexpr std::size_t kCapacity = 64;

    // False when the input is dropped: a duplicate, or the queue is full.
    bool push(std::uint32_t tick, const NetInputMsg& in) {
        if (tick <= mLastApplied || mQueue.size() >= kCapacity) {
            return false;
        }
        const auto at =
            std::lower_bound(mQueue.begin(), mQueue.end(), tick,
                             [](const Entry& e, std::uint32_t t) { return e.tick < t; });
        if (at != mQueue.end() && at->tick == tick) {
            return false;
        }
        mQueue.insert(at, Entry{tick, in});
        return true;
    }

    // The keys for the step of the given tick.
    NetInputMsg take(std::uint32_t tick) {
        if (!mQueue.empty() && mQueue.front().tick <= tick) {
            mCurrent = mQueue.front().input;
            mLastApplied = mQueue.front().tick;
            mQueue.erase(mQueue.begin());
        }
        return mCurrent;
    }

    // The tick of the last input applied; 0 before the first.
    std::uint32_t lastApplied() const { return mLastApplied; }
    std::size_t queued() const { return mQueue.size(); }

    // A new connection starts with no keys held and nothing queued.
    void clear() {
        mQueue.clear();
        mCurrent = NetInputMsg();
        mLastApplied = 0;
    }

private:
    struct Entry {
        std::uint32_t tick;
        NetInputMsg input;
    };
    std::vector<Entry> mQueue;  // by tick, each tick once
    NetInputMsg mCurrent;
    std::uint32_t mLastApplied = 0;
};
