/*
 * sameWorld returns a googletest AssertionResult, so EXPECT_TRUE(sameWorld(a, b)) reports the
 * first part found to differ. It checks the grid bytes first, then bombs and flames index by
 * index, so the same contents in a different order count as different. After that come each player
 * slot field by field, and finally the sudden-death clock.
 */
#pragma once
// Two worlds the same bit for bit: cells, bombs, flames, every field of the
// players (positions by their float bits), who the computer plays, held
// bomb keys and the arena's clock.

#include <gtest/gtest.h>

#include <cstring>

#include "World.h"

// Floats are compared by their bits. So 0.0f and -0.0f count as different here even though ==
// holds, and a NaN equals a NaN with identical bits even though == is false.
inline bool sameFloatBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline ::testing::AssertionResult sameWorld(const World& a, const World& b) {
    // The comparison is a byte-wise memcmp over the whole grid array, so every cell must match
    // exactly.
    if (std::memcmp(a.mMap.mGrid, b.mMap.mGrid, sizeof a.mMap.mGrid) != 0) {
        return ::testing::AssertionFailure() << "cells differ";
    }
    if (a.mMap.mBombs.size() != b.mMap.mBombs.size()) {
        return ::testing::AssertionFailure() << "bomb count differs";
    }
    for (std::size_t i = 0; i < a.mMap.mBombs.size(); ++i) {
        const Bomb& x = a.mMap.mBombs[i];
        const Bomb& y = b.mMap.mBombs[i];
        if (x.mX != y.mX || x.mY != y.mY || x.mOwner != y.mOwner || x.mRange != y.mRange ||
            x.mTimerMs != y.mTimerMs || x.mExploded != y.mExploded) {
            return ::testing::AssertionFailure() << "bomb " << i << " differs";
        }
    }
    if (a.mMap.mExplosions.size() != b.mMap.mExplosions.size()) {
        return ::testing::AssertionFailure() << "flame count differs";
    }
    for (std::size_t i = 0; i < a.mMap.mExplosions.size(); ++i) {
        const ExplosionCell& x = a.mMap.mExplosions[i];
        const ExplosionCell& y = b.mMap.mExplosions[i];
        if (x.mX != y.mX || x.mY != y.mY || x.mRemainingMs != y.mRemainingMs) {
            return ::testing::AssertionFailure() << "flame " << i << " differs";
        }
    }
    for (int s = 0; s < kPlayerSlots; ++s) {
        const Player& x = a.mPlayers[s];
        const Player& y = b.mPlayers[s];
        // Only the fields listed here are compared, together with the per-slot AI flag and
        // held-bomb flag kept in World.
        if (x.mId != y.mId || !sameFloatBits(x.mX, y.mX) || !sameFloatBits(x.mY, y.mY) ||
            x.mActive != y.mActive || x.mAlive != y.mAlive || x.mLives != y.mLives ||
            x.mBombRange != y.mBombRange || x.mMaxBombs != y.mMaxBombs ||
            x.mActiveBombs != y.mActiveBombs || a.mSlotIsAi[s] != b.mSlotIsAi[s] ||
            a.mPrevBombFlag[s] != b.mPrevBombFlag[s]) {
            return ::testing::AssertionFailure() << "slot " << s << " differs";
        }
    }
    if (a.mSuddenDeath.startMs() != b.mSuddenDeath.startMs() ||
        a.mSuddenDeath.roundMs() != b.mSuddenDeath.roundMs() ||
        a.mSuddenDeath.closedCount() != b.mSuddenDeath.closedCount()) {
        return ::testing::AssertionFailure() << "the arena's clock differs";
    }
    return ::testing::AssertionSuccess();
}
