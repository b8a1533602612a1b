#pragma once
// A server's clock of fixed ticks: real time is added frame by frame, and
// each frame runs as many ticks of kNetTickMs as it asks for, several after
// a stall but at most kMaxTicksPerFrame; time beyond that is let go, so a
// long stall slows the game down rather than racing it ahead.

#include "network2.h"

class FixedTick {
public:
    static constexpr int kTickMs = kNetTickMs;
    static constexpr int kMaxTicksPerFrame = 8;

    // Adds a frame's time and returns the ticks due now.
    int add(int dtMs) {
        if (dtMs > 0) {
            mCarryMs += dtMs;
        }
        int ticks = mCarryMs / kTickMs;
        if (ticks > kMaxTicksPerFrame) {
            ticks = kMaxTicksPerFrame;
            mCarryMs = 0;
        } else {
            mCarryMs -= ticks * kTickMs;
        }
        return ticks;
    }

    // The number of the tick now being stepped: 1 for the first.
    unsigned next() { return ++mTick; }
    unsigned tick() const { return mTick; }

private:
    int mCarryMs = 0;
    unsigned mTick = 0;
};
