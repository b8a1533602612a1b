// Ant and bomb animation, derived once per step from how the players moved
// and where the bombs lie, so that a client animates snapshots the same way.

#include "ZindrelEngine.h"

namespace {

// Derives each ant's sprite row, facing and frame from how far its player moved since the last
// step, and one shared bomb frame from elapsed time. The ant state lives in per-slot arrays that
// updateAntAnimation reads and writes each step. resetAntAnimState must seed those arrays before
// the first update, so a spawn does not look like a move.
constexpr int kAntFrameMs = 100;
constexpr int kAntLastFrame = 8;
constexpr int kBombFrameMs = 120;
constexpr int kRowDown = 0;
constexpr int kRowUp = 1;
constexpr int kRowSideways = 2;

}  // namespace

void ZindrelEngine::updateAntAnimation(int slot, int dtMs) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    const Player& p = mWorld.mPlayers[slot];
    const bool bombAtSelf = p.mActive && mWorld.mMap.hasBombAt(p.cellX(), p.cellY());
    // The action starts only on the step a bomb first lies under an active ant, and a running
    // action is never restarted.
    if (bombAtSelf && !mAntPrevBombAtSelf[slot] && !mAntActionPlaying[slot]) {
        mAntActionPlaying[slot] = true;
        mAntAnimFrame[slot] = 0;
        mAntAnimTimerMs[slot] = kAntFrameMs;
    }
    mAntPrevBombAtSelf[slot] = bombAtSelf;

    const float dx = p.mX - mAntLastX[slot];
    const float dy = p.mY - mAntLastY[slot];
    mAntLastX[slot] = p.mX;
    mAntLastY[slot] = p.mY;

    const bool moving = dx != 0.0f || dy != 0.0f;
    if (moving) {
        mAntActionPlaying[slot] = false;
        // Vertical movement wins the row: dx=1, dy=-1 gives the up row and leaves the facing
        // unchanged.
        if (dy != 0.0f) {
            mAntAnimRow[slot] = dy > 0.0f ? kRowDown : kRowUp;
        } else {
            mAntAnimRow[slot] = kRowSideways;
            mAntFacingLeft[slot] = dx < 0.0f;
        }
    }

    // Standing still with no action shows frame 0 and leaves the timer alone.
    if (!moving && !mAntActionPlaying[slot]) {
        mAntAnimFrame[slot] = 0;
        return;
    }
    mAntAnimTimerMs[slot] -= dtMs;
    if (mAntAnimTimerMs[slot] <= 0) {
        // Adding rather than resetting keeps the overshoot, but one call advances at most one
        // frame, so an action runs frames 0 to 8, about 900 ms.
        mAntAnimTimerMs[slot] += kAntFrameMs;
        if (++mAntAnimFrame[slot] > kAntLastFrame) {
            mAntAnimFrame[slot] = 0;
            mAntActionPlaying[slot] = false;
        }
    }
}

void ZindrelEngine::updateBombAnimation(int dtMs) {
    mBombAnimTimerMs += dtMs;
    // A long dtMs advances several frames: a timer at 0 plus 250 ms gives two frames and leaves 10
    // ms.
    while (mBombAnimTimerMs >= kBombFrameMs) {
        mBombAnimTimerMs -= kBombFrameMs;
        mBombAnimFrame = (mBombAnimFrame + 1) % kBombFrames;
    }
}

void ZindrelEngine::resetAntAnimState(int slot) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    mAntAnimRow[slot] = kRowDown;
    mAntAnimFrame[slot] = 0;
    mAntAnimTimerMs[slot] = kAntFrameMs;
    mAntFacingLeft[slot] = false;
    mAntActionPlaying[slot] = false;
    mAntPrevBombAtSelf[slot] = false;
    // The first step after a reset or spawn must not count as movement.
    mAntLastX[slot] = mWorld.mPlayers[slot].mX;
    mAntLastY[slot] = mWorld.mPlayers[slot].mY;
}
