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

void ReplayControl::apply(ReplayCommand command) {
    switch (command) {
        case ReplayCommand::kPause:
            togglePause();
            break;
        case ReplayCommand::kFaster:
            faster();
            break;
        case ReplayCommand::kSlower:
            slower();
            break;
        case ReplayCommand::kBack:
            seekBy(-kSeekMs);
            break;
        case ReplayCommand::kForward:
            seekBy(kSeekMs);
            break;
        case ReplayCommand::kStep:
            stepOnce();
            break;
        case ReplayCommand::kStart:
            home();
            break;
        case ReplayCommand::kNone:
        case ReplayCommand::kQuit:
            break;
    }
}

int ReplayControl::timelineX(uint64_t step, int width) const {
    // A file that begins later (a slice, a part) spans the timeline from there.
    const uint64_t first = mPlayer.firstStep();
    const uint64_t total = std::max<uint64_t>(mPlayer.totalSteps() - first, 1);
    const uint64_t wide = static_cast<uint64_t>(std::max(width, 0));
    const uint64_t played = std::min(step - std::min(step, first), total);
    return static_cast<int>(played * wide / total);
}

void ReplayControl::seekToTimeline(int x, int width) {
    if (width <= 0) {
        return;
    }
    // The first step drawn at x or beyond, so that the played part then ends at x.
    const uint64_t column = static_cast<uint64_t>(std::clamp(x, 0, width));
    const uint64_t wide = static_cast<uint64_t>(width);
    const uint64_t first = mPlayer.firstStep();
    mPlayer.seekToStep(first + (column * (mPlayer.totalSteps() - first) + wide - 1) / wide);
    forgetDebt();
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
    while (static_cast<double>(mPlayer.timeMs() - start) < mDebtMs) {
        const ReplayPlayer::Step step = mPlayer.step();
        if (step == ReplayPlayer::Step::kSkipped) {
            // Over a damaged stretch: the world is put in place, not played.
            forgetDebt();
            return played;
        }
        if (step != ReplayPlayer::Step::kStepped) {
            break;
        }
        ++played;
    }
    // A step may run past what was owed; the next frame owes that much less.
    mDebtMs -= static_cast<double>(mPlayer.timeMs() - start);
    return played;
}
