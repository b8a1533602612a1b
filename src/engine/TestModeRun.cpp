/*
 * Keeps a test run's counts: steps per frame from the speed, one seed per round counting up from
 * kFirstSeed, bombs laid and gone, and a verdict that logs the summary line before judging.
 */
#include "TestModeRun.h"

#include <SDL.h>

#include <cmath>

#include "Round.h"
#include "World.h"

TestModeRun::TestModeRun(double speed) {
    // Halves away from zero; a speed below one step still makes one.
    const double steps = std::round(speed);
    // For example 2.5 gives 3 steps, 0.4 gives 0 and is raised to 1, and anything from 1e6 up is
    // held at 1000000.
    mStepsPerFrame = steps >= 1.0 ? (steps < 1e6 ? static_cast<int>(steps) : 1000000) : 1;
}

std::uint32_t TestModeRun::startRound() {
    return kFirstSeed + static_cast<std::uint32_t>(mRounds++);
}

void TestModeRun::countBombs(int laid, int exploded) {
    mBombsPlaced += laid;
    mBombsExploded += exploded;
}

bool TestModeRun::roundOver(const World& world) {
    // Every ant of a test round takes part from its first step on.
    bool tookPart[kPlayerSlots] = {false, false, false, false};
    noteTookPart(tookPart, world.mPlayers);
    return roundOutcome(tookPart, world.mPlayers, !world.mMap.mExplosions.empty()) != kRoundOpen;
}

bool TestModeRun::verdict(int assetErrors, bool haveWindow) const {
    SDL_Log(
        "Testmodus: %d s Spielzeit, %d Runden, %d Bomben gelegt, %d explodiert, %d "
        "Ladefehler, %d Lua-Fehler%s",
        mGameMs / 1000, mRounds, mBombsPlaced, mBombsExploded, assetErrors, mLuaFailures,
        mAborted ? ", abgebrochen" : "");
    // Without a window the run fails whatever the counts say, after the summary line has already
    // been written.
    if (!haveWindow) {
        SDL_Log("Testmodus: kein Fenster/Renderer: %s", SDL_GetError());
        return false;
    }
    return !mAborted && timeUp() && assetErrors == 0 && mLuaFailures == 0 && mBombsPlaced > 0 &&
           mBombsExploded > 0;
}
