#pragma once
// The arena closing in: from a set time of the round on, the cells inside the
// border turn to wall one after another, in a fixed spiral from the outer ring
// inward, so that every round ends. Off unless a start time is set.

#include <array>

#include "MapDefs.h"

class Map;
class Player;

class SuddenDeath {
public:
    // Every cell inside the border, each once.
    static constexpr int kCellCount = (kBoardWidth - 2) * (kBoardHeight - 2);
    // One cell after the other: the last closes 55.9 s after the first.
    static constexpr int kCellIntervalMs = 100;

    struct Cell {
        int x;
        int y;
    };
    // The closing order: clockwise along the outer ring from the top-left
    // inner corner, then ring by ring inward. Computed once.
    static const std::array<Cell, kCellCount>& order();

    // 0 (or less) turns it off.
    void setStartMs(int ms);
    int startMs() const { return mStartMs; }
    bool enabled() const { return mStartMs > 0; }

    // Round clock to 0, nothing closed.
    void resetRound();
    // Puts the clock back where a replay's keyframe had it; the cells closed
    // by then are wall on the board already.
    void restoreClock(int roundMs, int closedCount);

    int roundMs() const { return mRoundMs; }
    // Round time left until the first cell closes; <= 0 once closing started.
    int msUntilClosing() const { return mStartMs - mRoundMs; }
    // How many cells of the order have closed.
    int closedCount() const { return mClosed; }
    // Round time at which the cell at that place of the order closes.
    int closingMs(int index) const { return mStartMs + index * kCellIntervalMs; }

    // Advances the round clock and turns the cells that fall due to wall: an
    // ant whose centre cell it is dies, a bomb on it is taken away without
    // going off (its owner may lay another), a power-up or flame on it is gone.
    void step(int dtMs, Map& map, Player* players, int numPlayers);

private:
    void closeCell(const Cell& cell, Map& map, Player* players, int numPlayers);

    int mStartMs = 0;
    int mRoundMs = 0;
    int mClosed = 0;
};
