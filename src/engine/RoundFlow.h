#pragma once
// When rounds and matches begin and end: the match's count, the pause of
// local play, and, where nobody is there to press R or Enter (a headless
// server), when the next round or match is due. It decides; the engine puts
// the board down.

#include <cstdint>

#include "Match.h"

class Player;
class World;

class RoundFlow {
public:
    // ---- The match (winsToTake 0: single rounds, ended by R)
    void startMatch(int winsToTake) { mMatch.start(winsToTake); }
    const Match& match() const { return mMatch; }
    bool holdsWorld() const { return mMatch.holdsWorld(); }
    // R, or Enter once the match is over: the match starts again.
    void newGame();
    bool enterStartsNewGame() const { return mMatch.phase() == Match::Phase::kMatchOver; }
    // After a step of local play or the server: true when the next round's
    // board is due.
    bool afterStep(const World& world, int dtMs);

    // ---- Boards
    // The seed of the next board: the clock's seconds. A game stepped faster
    // than the clock (a test) would get one board again and again within a
    // second; after fixSeeds(first) boards come from first, first + 1, ...
    std::uint32_t nextSeed();
    void fixSeeds(std::uint32_t first);

    // ---- Pause
    bool paused() const { return mPaused; }
    // Once the clock is kept running (the test mode's), nothing pauses it.
    void setPaused(bool paused) { mPaused = paused && !mClockKeepsRunning; }
    void keepClockRunning() { mClockKeepsRunning = true; }

    // ---- Without keys
    enum class Due { kNothing, kNewRound, kNewMatch };
    // A match deals its own rounds but waits for R or Enter after its end,
    // and for a second ant before it decides one; single rounds wait for R.
    Due dueWithoutKeys(const Player* players, int dtMs);
    // Once a round is decided (one ant or none left of two or more, or every
    // ant out) for kNewRoundDelayMs, it is time for a new board.
    static constexpr int kNewRoundDelayMs = 3000;
    bool newRoundDue(const Player* players, int dtMs);
    // A match's result stays kNewMatchDelayMs, then a new match is due.
    static constexpr int kNewMatchDelayMs = 10000;
    bool newMatchDue(bool matchOver, int dtMs);
    // A match takes two ants to decide a round: when the only ant has been
    // out for kNewRoundDelayMs, it gets a fresh board.
    bool loneAntOutDue(const Player* players, int dtMs);

    // ---- Fast forward
    // Nobody waits two minutes for the computers: in a local match, once
    // every person's ant of the round is out, the round runs
    // kFastForwardSteps steps a frame until a key or pad button.
    static constexpr int kFastForwardSteps = 4;
    // After a step of local play; the people are the slots in the game that
    // the computer doesn't play. A round without people runs at its pace.
    void watchPeople(const World& world);
    bool fastForward() const { return mFastForward; }
    int stepsPerFrame() const { return mFastForward ? kFastForwardSteps : 1; }
    // A key or pad button: normal speed for the rest of the round.
    void slowDown();
    // A new board or a loaded game may run fast again.
    void roundReset();

private:
    // True once condition has held for holdMs of steps, then counts afresh.
    static bool heldFor(bool condition, int holdMs, int dtMs, int& heldMs);

    Match mMatch;
    bool mPaused = false;
    bool mClockKeepsRunning = false;
    int mRoundHeldMs = 0;
    int mMatchHeldMs = 0;
    int mLoneHeldMs = 0;
    bool mFastForward = false;
    bool mSlowedDown = false;
    bool mSeedsFixed = false;
    std::uint32_t mNextFixedSeed = 0;
};
