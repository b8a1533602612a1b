#pragma once
// The test mode's run: four computer players play kGameLimitMs of game time
// in fixed kStepMs steps on boards from fixed seeds, and the run passes or
// fails. This part keeps the counts and gives the verdict; the engine plays
// the steps and feeds it.

#include <cstdint>

class World;

class TestModeRun {
public:
    static constexpr int kStepMs = 16;
    static constexpr int kGameLimitMs = 60000;
    static constexpr std::uint32_t kFirstSeed = 1000;

    // speed: steps per frame, rounded half away from zero, at least one.
    explicit TestModeRun(double speed);

    int stepsPerFrame() const { return mStepsPerFrame; }
    // The board seed of the round that starts now; counts the round.
    std::uint32_t startRound();
    // After each engine step: its bombs laid and bombs gone (exploded or
    // taken away) as the board watch saw them.
    void countBombs(int laid, int exploded);
    // One step of kStepMs played.
    void stepPlayed() { mGameMs += kStepMs; }
    // A computer slot without its script.
    void countLuaFailure() { ++mLuaFailures; }
    // Escape or closing the window.
    void abort() { mAborted = true; }

    bool timeUp() const { return mGameMs >= kGameLimitMs; }
    // The round's rule: every ant of the round but one (or none) is out and
    // the last flame is gone.
    static bool roundOver(const World& world);

    // Writes the summary line; passes with a window, no load or script
    // errors, the whole game time played and bombs laid and gone.
    bool verdict(int assetErrors, bool haveWindow) const;

    int gameMs() const { return mGameMs; }
    int rounds() const { return mRounds; }
    int luaFailures() const { return mLuaFailures; }
    int bombsPlaced() const { return mBombsPlaced; }
    int bombsExploded() const { return mBombsExploded; }
    bool aborted() const { return mAborted; }

private:
    int mStepsPerFrame = 1;
    int mGameMs = 0;  // all rounds together
    int mRounds = 0;  // started so far, the first one included
    int mLuaFailures = 0;
    int mBombsPlaced = 0;
    int mBombsExploded = 0;
    bool mAborted = false;
};
