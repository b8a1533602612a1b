/*
 * Counts down a bomb's fuse and a burning cell's remaining time by each step's milliseconds. Both
 * use a subtraction clamped to the int range, so timers taken from loaded data cannot wrap.
 */
#include "Bomb.h"

#include <climits>
#include <cstdint>

namespace {

// Timers from saved games or snapshots may hold any value; never overflow.
int subtractClamped(int value, int amount) {
    // Example: INT_MIN minus 16 is computed in 64 bits and clamped back to INT_MIN.
    int64_t result = static_cast<int64_t>(value) - amount;
    if (result < INT_MIN) {
        return INT_MIN;
    }
    if (result > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(result);
}

}  // namespace

Bomb::Bomb(int x, int y, int owner, int range, int timerMs)
    : mX(x), mY(y), mOwner(owner), mRange(range), mTimerMs(timerMs), mExploded(false) {}

bool Bomb::tick(int dtMs) {
    // Once a bomb has exploded it stays false forever, even if its timer is changed later.
    if (mExploded) {
        return false;
    }
    mTimerMs = subtractClamped(mTimerMs, dtMs);
    // The timer is not held at zero and may end up negative. Example: 10 ms left with a 16 ms step
    // leaves -6 and sets the bomb off.
    if (mTimerMs > 0) {
        return false;
    }
    mExploded = true;
    return true;
}

ExplosionCell::ExplosionCell(int x, int y, int durationMs)
    : mX(x), mY(y), mRemainingMs(durationMs) {}

bool ExplosionCell::tick(int dtMs) {
    // The cell keeps counting down after it has burnt out, so it reports true on every later call.
    mRemainingMs = subtractClamped(mRemainingMs, dtMs);
    return mRemainingMs <= 0;
}
