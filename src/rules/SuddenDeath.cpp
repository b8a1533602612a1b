/*
 * Closes the board in from the edge during a round. A spiral over the cells inside the outer ring,
 * built once, gives the order. step advances a round clock and turns each cell whose closing time
 * has passed into wall. Closing a cell removes its bombs without a blast, clears its flames and
 * takes out any playing ant centred on it.
 */
#include "SuddenDeath.h"

#include <algorithm>
#include <limits>

#include "Map.h"
#include "Player.h"

namespace {

std::array<SuddenDeath::Cell, SuddenDeath::kCellCount> buildSpiral() {
    std::array<SuddenDeath::Cell, SuddenDeath::kCellCount> cells{};
    int n = 0;
    int left = 1;
    int top = 1;
    int right = kBoardWidth - 2;
    int bottom = kBoardHeight - 2;
    // Starts at (1,1) and runs clockwise: along the top row to (28,1), down the right column, back
    // along the bottom, up the left, then one ring further in.
    while (left <= right && top <= bottom) {
        for (int x = left; x <= right; ++x) {
            cells[n++] = {x, top};
        }
        for (int y = top + 1; y <= bottom; ++y) {
            cells[n++] = {right, y};
        }
        // These checks keep a last single row or column from being walked twice.
        if (top < bottom) {
            for (int x = right - 1; x >= left; --x) {
                cells[n++] = {x, bottom};
            }
        }
        if (left < right) {
            for (int y = bottom - 1; y > top; --y) {
                cells[n++] = {left, y};
            }
        }
        ++left;
        ++top;
        --right;
        --bottom;
    }
    return cells;
}

}  // namespace

const std::array<SuddenDeath::Cell, SuddenDeath::kCellCount>& SuddenDeath::order() {
    static const std::array<Cell, kCellCount> cells = buildSpiral();
    return cells;
}

void SuddenDeath::setStartMs(int ms) {
    // Late enough to mean never, but the last cell's time still fits an int.
    constexpr int kLatestStartMs = std::numeric_limits<int>::max() - kCellCount * kCellIntervalMs;
    // A negative start counts as 0.
    mStartMs = std::min(std::max(ms, 0), kLatestStartMs);
}

void SuddenDeath::resetRound() {
    mRoundMs = 0;
    mClosed = 0;
}

void SuddenDeath::restoreClock(int roundMs, int closedCount) {
    mRoundMs = std::max(roundMs, 0);
    mClosed = std::min(std::max(closedCount, 0), kCellCount);
}

void SuddenDeath::step(int dtMs, Map& map, Player* players, int numPlayers) {
    if (!enabled() || mClosed >= kCellCount) {
        return;
    }
    // Saturating: the clock stops with the last cell anyway.
    const int room = std::numeric_limits<int>::max() - mRoundMs;
    // Negative step times never wind the clock back.
    mRoundMs += std::min(std::max(dtMs, 0), room);
    const std::array<Cell, kCellCount>& cells = order();
    // A long step can close several cells at once, always in spiral order.
    while (mClosed < kCellCount && closingMs(mClosed) <= mRoundMs) {
        closeCell(cells[static_cast<size_t>(mClosed)], map, players, numPlayers);
        ++mClosed;
    }
}

void SuddenDeath::closeCell(const Cell& cell, Map& map, Player* players, int numPlayers) {
    map.removeBombsAt(cell.x, cell.y, players, numPlayers);
    map.setTile(cell.x, cell.y, WALL);
    // Walls do not burn.
    map.mExplosions.erase(
        std::remove_if(map.mExplosions.begin(), map.mExplosions.end(),
                       [&](const ExplosionCell& e) { return e.mX == cell.x && e.mY == cell.y; }),
        map.mExplosions.end());
    for (int i = 0; players != nullptr && i < numPlayers; ++i) {
        Player& p = players[i];
        // Only the ant's centre cell decides, so an ant whose centre lies outside the closing cell
        // survives.
        if (p.isPlaying() && p.cellX() == cell.x && p.cellY() == cell.y) {
            p.mAlive = false;
        }
    }
}
