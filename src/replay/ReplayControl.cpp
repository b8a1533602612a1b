#include "ReplayControl.h"

#include <algorithm>

namespace {

// A frame never owes more than this, so a stalled frame does not race ahead.
constexpr double kMostDebtMs = 1000.0;

}  // namespace

void ReplayControl::faster() {
    mSpeedIndex = std::min(mSpeedIndex + 1, kSpeedCount - 1);
}

void ReplayControl::slower() {
    mSpeedIndex = std::max(mSpeedIndex - 1, 0);
}

void ReplayControl::forgetDebt() {
    mDebtMs = 0.0;
    mJumped = true;
}

void ReplayControl::seekBy(int64_t deltaMs) {
    const int64_t now = static_cast<int64_t>(mPlayer.timeMs());
    mPlayer.seekToTime(static_cast<uint64_t>(std::max<int64_t>(now + deltaMs, 0)));
    forgetDebt();
}

void ReplayControl::home() {
    mPlayer.restart();
    forgetDebt();
}

void ReplayControl::stepOnce() {
    mJumped = false;
    if (mPaused) {
        mPlayer.step();
    }
}

int ReplayControl::advance(int realMs) {
    mJumped = false;
    if (mPaused || mPlayer.finished()) {
        mDebtMs = 0.0;
        return 0;
    }
    mDebtMs = std::min(mDebtMs + realMs * speed(), kMostDebtMs);
    const uint64_t start = mPlayer.timeMs();
    int played = 0;
    while (static_cast<double>(mPlayer.timeMs() - start) < mDebtMs &&
           mPlayer.step() == ReplayPlayer::Step::kStepped) {
        ++played;
    }
    // A step may run past what was owed; the next frame owes that much less.
    mDebtMs -= static_cast<double>(mPlayer.timeMs() - start);
    return played;
}
