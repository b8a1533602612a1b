#pragma once

// One bomb lying on the board.
class Bomb {
public:
    Bomb(int x, int y, int owner, int range, int timerMs);

    // Burns the fuse; true exactly once, in the call that sets the bomb off.
    bool tick(int dtMs);

    int mX;
    int mY;
    int mOwner;  // slot of the player to credit; anything outside 0..numPlayers-1 credits no one
    int mRange;
    int mTimerMs;
    bool mExploded;
};

// One burning cell; several may name the same cell.
class ExplosionCell {
public:
    ExplosionCell(int x, int y, int durationMs);

    // True once the cell has burnt out.
    bool tick(int dtMs);

    int mX;
    int mY;
    int mRemainingMs;
};
