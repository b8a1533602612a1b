#pragma once
// The closing of the board late in a round. Placeholder with the agreed
// interface until the world step closes cells; the round clock does not run
// yet, so nothing ever closes.

class SuddenDeath {
public:
    // 0 turns it off.
    void setStartMs(int ms) { mStartMs = ms > 0 ? ms : 0; }
    int startMs() const { return mStartMs; }
    bool enabled() const { return mStartMs > 0; }
    // A new round or board: clock back to 0, nothing closed.
    void resetRound() { mRoundMs = 0; }
    // Round time until the first cell closes; <= 0 once closing has started.
    int msUntilClosing() const { return mStartMs - mRoundMs; }

private:
    int mStartMs = 0;
    int mRoundMs = 0;
};
